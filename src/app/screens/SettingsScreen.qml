import QtQuick
import QtQuick.Controls
import Lyra.App

// The settings page: a teal bar with the centred title and the sign-in view.
Page {
    id: page
    objectName: "settingsScreen"

    // Hidden where the page is the first of its stack: closing it would
    // leave the pane empty.
    readonly property bool canGoBack: StackView.view ? StackView.index > 0 : false

    header: TealAppBar {
        title: "Настройки"
        centerTitle: true
        showBack: page.canGoBack
        onBackClicked: page.StackView.view.pop()
    }
    background: Rectangle { color: "white" }

    Auth { anchors.fill: parent }
}
