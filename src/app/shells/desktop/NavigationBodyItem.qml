import QtQuick
import QtQuick.Controls
import Lyra.App

// The page of a pane item: its header and, below, the content inside a
// navigator of its own, so pages a screen opens stay under this header.
Item {
    id: body
    property string header: "This is a header text"
    property Component content: null
    readonly property Item navigator: stackLoader.item

    Label {
        id: title
        objectName: "pageHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 36
        anchors.rightMargin: 24
        anchors.topMargin: 22
        text: body.header
        font.pixelSize: 26
        font.weight: Font.DemiBold
        color: Theme.textPrimary
        elide: Text.ElideRight
    }

    Loader {
        id: stackLoader
        active: body.content !== null
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 16
        sourceComponent: LyraStackView {
            startPage: Component {
                Page {
                    background: Rectangle { color: "white" }
                    Loader {
                        anchors.fill: parent
                        sourceComponent: body.content
                    }
                }
            }
        }
    }
}
