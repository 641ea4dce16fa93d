import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Qt5Compat.GraphicalEffects
import Lyra.App

// The card of one invoice (cardPdf): the PDF icon, the shown name and a
// share button. The screen decides what a tap and a long press do.
Item {
    id: card
    property string name
    property string address
    property bool deletable: false
    signal tapped()
    signal longPressed()
    signal shareClicked()

    implicitHeight: 72
    implicitWidth: 320

    // The teal shadow under a card of elevation 6.
    RectangularGlow {
        anchors.fill: face
        anchors.topMargin: 3
        glowRadius: 6
        spread: 0.05
        cornerRadius: face.radius + glowRadius
        color: Qt.rgba(0, 0.56, 0.525, 0.35)
    }
    Rectangle {
        id: face
        anchors.fill: parent
        anchors.margins: 6
        radius: 10
        color: area.pressed ? "#F2F8F8" : "white"

        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: card.tapped()
            onPressAndHold: card.longPressed()
            cursorShape: Qt.PointingHandCursor
        }

        Image {
            id: pdfIcon
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 35
            height: 35
            fillMode: Image.PreserveAspectFit
            source: Services.asset("icons/pdf-3.png")
            sourceSize: Qt.size(70, 70)
            smooth: true
            readonly property color tint: "#008F86"
            layer.enabled: true
            layer.effect: ColorOverlay { color: pdfIcon.tint }
        }
        Label {
            objectName: "invoiceCardName"
            anchors.left: pdfIcon.right
            anchors.leftMargin: 16
            anchors.right: shareButton.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: card.name
            font.pixelSize: 16
            font.bold: true
            color: "#85000000"
            elide: Label.ElideRight
        }
        ToolButton {
            id: shareButton
            objectName: "shareButton"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            contentItem: Item {
                ShareIcon {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    color: "#8A000000"
                }
            }
            onClicked: card.shareClicked()
        }
    }
}
