import QtQuick
import QtQuick.Controls
import Lyra.App

// One item of the navigation pane: icon and title, or icon only when compact.
Rectangle {
    id: item
    property string title
    property string iconName
    property bool selected: false
    property bool compact: false
    property bool expandable: false
    property bool expanded: false
    property int indent: 0
    signal clicked()

    implicitHeight: 40
    radius: 5
    color: selected ? "#E6E6E6" : (mouse.containsMouse ? "#EDEDED" : "transparent")

    Image {
        id: icon
        x: 14 + (item.compact ? 0 : item.indent)
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        sourceSize: Qt.size(36, 36)
        source: Theme.icon(item.iconName)
        opacity: 0.85
    }
    Label {
        visible: !item.compact
        anchors.left: icon.right
        anchors.leftMargin: 16
        anchors.right: chevron.left
        anchors.verticalCenter: parent.verticalCenter
        text: item.title
        font.pixelSize: 14
        color: Theme.textPrimary
        elide: Text.ElideRight
    }
    Image {
        id: chevron
        visible: item.expandable && !item.compact
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: visible ? 14 : 0
        height: 14
        sourceSize: Qt.size(28, 28)
        source: Theme.icon(item.expanded ? "chevron-up" : "chevron-down")
        opacity: 0.7
    }
    ToolTip.visible: item.compact && mouse.containsMouse
    ToolTip.text: item.title
    ToolTip.delay: 600

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: item.clicked()
    }
}
