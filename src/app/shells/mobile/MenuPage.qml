import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lyra.App

// The menu behind the main screen: the logo, then the items the user may
// reach, the current one marked.
Item {
    id: menu
    objectName: "menuPage"
    property string currentItem
    property var items: []
    signal select(string title)

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 56
        anchors.leftMargin: 20
        spacing: 6

        Rectangle {
            width: 190
            height: 64
            radius: 12
            color: "white"
            Image {
                anchors.centerIn: parent
                height: 42
                width: parent.width - 24
                fillMode: Image.PreserveAspectFit
                source: Services.asset("logo/lyra_logo.png")
                smooth: true
                mipmap: true
            }
        }
        Item { width: 1; height: 28 }

        Repeater {
            model: menu.items
            delegate: Rectangle {
                required property var modelData
                readonly property bool current: modelData.title === menu.currentItem
                objectName: "menuItem_" + modelData.title
                width: 210
                height: 48
                radius: 24
                color: current ? Qt.rgba(1, 1, 1, 0.22) : (area.pressed ? Qt.rgba(1, 1, 1, 0.12) : "transparent")
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 14
                    TintedIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        name: modelData.icon
                        color: "white"
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.title
                        color: "white"
                        font.pixelSize: 17
                        font.weight: current ? Font.Bold : Font.Normal
                    }
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    onClicked: menu.select(modelData.title)
                }
            }
        }
    }
}
