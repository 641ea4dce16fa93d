import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A teal title bar with an optional back button and a centred title.
ToolBar {
    id: bar
    property string title
    property bool centerTitle: false
    property bool showBack: false
    signal backClicked()

    Material.background: Theme.teal
    Material.foreground: "white"
    Material.elevation: 4
    implicitHeight: 56

    ToolButton {
        id: back
        objectName: "backButton"
        visible: bar.showBack
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        icon.source: Theme.icon("back")
        icon.color: "white"
        onClicked: bar.backClicked()
    }
    Label {
        objectName: "appBarTitle"
        text: bar.title
        color: "white"
        font.pixelSize: 20
        font.weight: Font.Medium
        elide: Label.ElideRight
        anchors.verticalCenter: parent.verticalCenter
        x: bar.centerTitle ? (parent.width - width) / 2 : (bar.showBack ? 64 : 16)
        width: Math.min(implicitWidth, parent.width - 128)
    }
}
