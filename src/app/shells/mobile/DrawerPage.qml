import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lyra.App

// The frame of the drawer pages: a white bar with the menu button, the logo,
// the teal wedge and the settings button; the page's screen below.
Page {
    id: page
    property Component body: null
    // Keep the screen inside the area the system bars leave free.
    property bool safeArea: true

    header: ToolBar {
        id: bar
        objectName: "drawerPageBar"
        implicitHeight: 60
        Material.background: "white"
        Material.elevation: 2

        MenuWidget {
            id: menu
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        Image {
            objectName: "drawerPageLogo"
            anchors.left: menu.right
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            height: 42
            width: Math.min(implicitWidth * 42 / Math.max(1, implicitHeight), parent.width - 52 - 35 - 64 - 16)
            fillMode: Image.PreserveAspectFit
            horizontalAlignment: Image.AlignLeft
            source: Services.asset("logo/lyra_logo.png")
            smooth: true
            mipmap: true
        }
        Row {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 2
            MyTriangle {
                width: 35
                height: parent.height
                color: Theme.teal
            }
            Rectangle {
                width: 60
                height: parent.height
                color: Theme.teal
                ToolButton {
                    objectName: "settingsButton"
                    anchors.centerIn: parent
                    icon.source: Theme.icon("settings")
                    icon.color: "white"
                    icon.width: 28
                    icon.height: 28
                    ToolTip.visible: hovered || pressed
                    ToolTip.text: "Настройки"
                    ToolTip.delay: 500
                    onClicked: Navigation.outermost(page).push(Qt.resolvedUrl("../../screens/SettingsScreen.qml"))
                }
            }
        }
        Rectangle {
            objectName: "drawerPageBarLine"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            color: Theme.teal
        }
    }
    background: Rectangle { color: "white" }

    Loader {
        anchors.fill: parent
        sourceComponent: page.body
    }
}
