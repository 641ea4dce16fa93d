import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Lyra.App

// The signed-in desktop page: app bar, navigation pane and the page of the
// selected item. Every page is built once and kept.
Item {
    id: root
    objectName: "myPageWidget"

    readonly property alias pageState: pageState
    // "open", "compact" or "minimal", by window width.
    readonly property string displayMode: width >= 1008 ? "open" : (width >= 640 ? "compact" : "minimal")
    // The pane opened over the content from the menu button in compact and
    // minimal modes, or folded by the user in open mode.
    property bool paneOverlayOpen: false
    property bool paneFolded: false
    property bool accountExpanded: false
    readonly property bool paneInline: displayMode !== "minimal"
    readonly property bool paneShowsLabels: (displayMode === "open" && !paneFolded) || paneOverlayOpen
    readonly property int openPaneWidth: 300
    readonly property int compactPaneWidth: 52

    readonly property var panes: [
        { title: "Главная", icon: "home", header: "Актуальный список оборудования" },
        { title: "Корзина", icon: "cart", header: "Корзина" },
        { title: "Счета", icon: "invoice", header: "Счета на оплату" },
        { title: "Аккаунт", icon: "person", header: "Личный аккаунт" },
        { title: "Mail", icon: "mail", header: "This is a header text" },
        { title: "Calendar", icon: "calendar", header: "This is a header text" },
        { title: "Settings", icon: "settings", header: "Вход в аккаунт" }
    ]

    MyPageWidgetState { id: pageState }

    function select(index) {
        pageState.selectedPane = index
        paneOverlayOpen = false
    }
    // The navigator of a pane's page (for tests and the tour).
    function paneNavigator(index) { return pages.children[index].navigator }
    function showDateNotice() { notices.append({}) }

    Rectangle {
        anchors.fill: parent
        color: Theme.paneBackground
    }

    // The app bar, 50 high.
    Item {
        id: appBar
        objectName: "appBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 50
        ToolButton {
            id: menuButton
            objectName: "paneMenuButton"
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: root.displayMode === "minimal"
            icon.source: Theme.icon("menu")
            icon.color: Theme.textPrimary
            icon.width: 18
            icon.height: 18
            onClicked: root.paneOverlayOpen = !root.paneOverlayOpen
        }
        Label {
            objectName: "testVersion"
            anchors.left: menuButton.visible ? menuButton.right : parent.left
            anchors.leftMargin: menuButton.visible ? 4 : 18
            anchors.verticalCenter: parent.verticalCenter
            text: "Тестовая версия"
            font.pixelSize: 13
            color: Theme.textPrimary
        }
        Button {
            objectName: "dateButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: "Дата обновления"
            font.pixelSize: 13
            font.capitalization: Font.MixedCase
            Material.foreground: Theme.teal
            onClicked: root.showDateNotice()
        }
    }

    // The content area with the selected page.
    Rectangle {
        id: contentFrame
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.left: parent.left
        anchors.leftMargin: !root.paneInline ? 0
                          : (root.displayMode === "open" && !root.paneFolded ? root.openPaneWidth : root.compactPaneWidth)
        color: "#FBFBFB"
        border.color: "#E5E5E5"
        radius: 8
        // Square off the corners that touch the window's edges.
        Rectangle { anchors.right: parent.right; anchors.top: parent.top; width: 10; height: 10; color: parent.color
            Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: "#E5E5E5" } }
        Rectangle { anchors.left: parent.left; anchors.bottom: parent.bottom; width: 10; height: 10; color: parent.color
            Rectangle { anchors.left: parent.left; width: 1; height: parent.height; color: "#E5E5E5" } }
        Rectangle { anchors.right: parent.right; anchors.bottom: parent.bottom; width: 10; height: 10; color: parent.color }

        StackLayout {
            id: pages
            objectName: "pages"
            anchors.fill: parent
            anchors.margins: 1
            currentIndex: pageState.selectedPane

            NavigationBodyItem { header: root.panes[0].header; content: Component { HomeScreen {} } }
            NavigationBodyItem { header: root.panes[1].header; content: Component { CartScreen {} } }
            NavigationBodyItem { header: root.panes[2].header; content: Component { InvoiceScreen {} } }
            NavigationBodyItem { header: root.panes[3].header; content: Component { Auth {} } }
            NavigationBodyItem {}
            NavigationBodyItem {}
            NavigationBodyItem { header: root.panes[6].header; content: Component { SettingsScreen {} } }
        }
    }

    // Dims the content while the pane lies over it.
    Rectangle {
        anchors.fill: contentFrame
        color: "black"
        opacity: root.paneOverlayOpen ? 0.15 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        MouseArea { anchors.fill: parent; onClicked: root.paneOverlayOpen = false }
    }

    // The navigation pane.
    Rectangle {
        id: pane
        objectName: "navigationPane"
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        visible: root.paneInline || root.paneOverlayOpen
        width: root.paneShowsLabels ? root.openPaneWidth : root.compactPaneWidth
        color: root.paneOverlayOpen ? "#F9F9F9" : "transparent"
        border.color: root.paneOverlayOpen ? "#E0E0E0" : "transparent"
        radius: root.paneOverlayOpen ? 8 : 0
        clip: true
        Behavior on width { NumberAnimation { duration: 120 } }

        ToolButton {
            id: hamburger
            objectName: "paneToggle"
            x: 4
            y: 0
            visible: root.displayMode !== "minimal"
            icon.source: Theme.icon("menu")
            icon.color: Theme.textPrimary
            icon.width: 18
            icon.height: 18
            onClicked: {
                if (root.displayMode === "open")
                    root.paneFolded = !root.paneFolded
                else
                    root.paneOverlayOpen = !root.paneOverlayOpen
            }
        }

        Column {
            id: mainItems
            anchors.top: hamburger.visible ? hamburger.bottom : parent.top
            anchors.topMargin: 4
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 3

            NavPaneItem {
                id: item0; objectName: "pane_Главная"; width: parent.width
                title: root.panes[0].title; iconName: root.panes[0].icon
                compact: !root.paneShowsLabels; selected: pageState.selectedPane === 0
                onClicked: root.select(0)
            }
            NavPaneItem {
                id: item1; objectName: "pane_Корзина"; width: parent.width
                title: root.panes[1].title; iconName: root.panes[1].icon
                compact: !root.paneShowsLabels; selected: pageState.selectedPane === 1
                onClicked: root.select(1)
            }
            NavPaneItem {
                id: item2; objectName: "pane_Счета"; width: parent.width
                title: root.panes[2].title; iconName: root.panes[2].icon
                compact: !root.paneShowsLabels; selected: pageState.selectedPane === 2
                onClicked: root.select(2)
            }
            Rectangle {
                objectName: "paneSeparator"
                width: parent.width - 16; x: 8; height: 1; color: "#DADADA"
            }
            NavPaneItem {
                id: item3; objectName: "pane_Аккаунт"; width: parent.width
                title: root.panes[3].title; iconName: root.panes[3].icon
                compact: !root.paneShowsLabels; selected: pageState.selectedPane === 3
                expandable: true; expanded: root.accountExpanded
                onClicked: {
                    root.accountExpanded = !root.accountExpanded
                    root.select(3)
                }
            }
            Label {
                objectName: "paneHeading_Apps"
                visible: root.accountExpanded && root.paneShowsLabels
                leftPadding: 46
                topPadding: 6
                bottomPadding: 2
                text: "Apps"
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.textSecondary
            }
            NavPaneItem {
                id: item4; objectName: "pane_Mail"; width: parent.width
                visible: root.accountExpanded; indent: 28
                title: root.panes[4].title; iconName: root.panes[4].icon
                compact: !root.paneShowsLabels; selected: pageState.selectedPane === 4
                onClicked: root.select(4)
            }
            NavPaneItem {
                id: item5; objectName: "pane_Calendar"; width: parent.width
                visible: root.accountExpanded; indent: 28
                title: root.panes[5].title; iconName: root.panes[5].icon
                compact: !root.paneShowsLabels; selected: pageState.selectedPane === 5
                onClicked: root.select(5)
            }
        }

        NavPaneItem {
            id: item6; objectName: "pane_Settings"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            title: root.panes[6].title; iconName: root.panes[6].icon
            compact: !root.paneShowsLabels; selected: pageState.selectedPane === 6
            onClicked: root.select(6)
        }

        // The selection indicator slides to the selected item.
        Rectangle {
            id: indicator
            objectName: "selectionIndicator"
            readonly property Item target: {
                const items = [item0, item1, item2, item3, item4, item5, item6]
                const chosen = items[pageState.selectedPane]
                return chosen && chosen.visible ? chosen : item3
            }
            x: 4
            width: 3
            height: 16
            radius: 1.5
            color: Theme.teal
            y: target === item6 ? item6.y + (item6.height - height) / 2
                                : mainItems.y + target.y + (target.height - height) / 2
            Behavior on y { NumberAnimation { duration: 500; easing.type: Easing.Linear } }
        }
    }

    // Date notices at the bottom centre, one per press.
    ListModel { id: notices }
    Column {
        objectName: "dateNotices"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: contentFrame.horizontalCenter
        spacing: 8
        z: 100
        Repeater {
            model: notices
            delegate: DateNotice {
                title: pageState.dateNoticeTitle
                text: pageState.dateNoticeText
                onClosed: notices.remove(index)
            }
        }
    }
}
