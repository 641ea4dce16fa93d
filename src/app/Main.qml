import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lyra.App

// The window: the outermost navigator, with the shell's root as its start page.
ApplicationWindow {
    id: window
    objectName: "window"
    readonly property bool mobile: Services.shell === "mobile"
    readonly property alias outermost: outermost

    visible: true
    width: mobile ? 412 : 1180
    height: mobile ? 860 : 760
    minimumWidth: 360
    minimumHeight: 560
    title: "Lyra Order"

    Material.theme: Material.Light
    Material.primary: Theme.teal
    Material.accent: Theme.teal

    LyraStackView {
        id: outermost
        objectName: "outermost"
        anchors.fill: parent
        startPage: window.mobile ? mobileRoot : desktopRoot
    }

    Component {
        id: desktopRoot
        FluentNavigation {}
    }
    Component {
        id: mobileRoot
        HomePageMaterial {}
    }

    // Pages opened over the whole window belong to the account shown before.
    Connections {
        target: Services
        function onAccountSwitched() {
            if (outermost.depth > 1)
                outermost.pop(null)
        }
    }
}
