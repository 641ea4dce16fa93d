import QtQuick
import QtQuick.Controls
import Lyra.App

// The menu button: toggles the drawer of the nearest HomePage.
ToolButton {
    id: button
    objectName: "menuWidget"
    property Item drawer: null
    implicitWidth: 52
    implicitHeight: 52
    icon.source: Theme.icon("menu")
    icon.color: Theme.teal
    icon.width: 35
    icon.height: 35
    onClicked: {
        let host = drawer
        for (let item = button.parent; !host && item; item = item.parent) {
            if (item.lyraZoomDrawer === true)
                host = item
        }
        if (host)
            host.toggle()
    }
}
