import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Lyra.App

// The phone shell's home: the menu on teal behind the main screen, which
// slides aside by 55 % of the width when the drawer opens.
Item {
    id: home
    objectName: "homePage"

    readonly property bool lyraZoomDrawer: true
    readonly property alias homeState: homeState
    // 0 shut .. 1 open.
    property real openness: 0
    readonly property bool isOpen: openness > 0.5
    readonly property real slide: width * 0.55
    property bool dragging: false

    function open() { openAnimation.to = 1; openAnimation.restart() }
    function close() { openAnimation.to = 0; openAnimation.restart() }
    function toggle() { if (openAnimation.running ? openAnimation.to > 0.5 : isOpen) close(); else open() }
    property real dragStartX: 0
    property real dragStartOpenness: 0
    function beginDrag(x) {
        openAnimation.stop()
        dragStartX = x
        dragStartOpenness = openness
        dragging = false
    }
    function moveDrag(x) {
        if (Math.abs(x - dragStartX) > 4)
            dragging = true
        if (dragging)
            openness = Math.max(0, Math.min(1, dragStartOpenness + (x - dragStartX) / slide))
    }
    function endDrag(tapCloses) {
        if (!dragging) {
            if (tapCloses) close(); else if (openness > 0 && openness < 1) open()
            return
        }
        dragging = false
        if (openness > 0.5) open(); else close()
    }
    function select(title) {
        homeState.select(title)
        close()
    }

    HomePageState {
        id: homeState
        admin: Services.isAdmin
    }

    NumberAnimation {
        id: openAnimation
        target: home
        property: "openness"
        duration: 250
        easing.type: Easing.OutCubic
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.teal
    }

    MenuPage {
        anchors.fill: parent
        currentItem: homeState.currentItem
        items: homeState.items
        opacity: Math.min(1, home.openness * 1.5)
        onSelect: (title) => home.select(title)
    }

    // The main screen with its shadow and rounded corners.
    Item {
        id: slider
        objectName: "mainScreen"
        width: home.width
        height: home.height
        x: home.openness * home.slide
        scale: 1 - 0.12 * home.openness
        transformOrigin: Item.Left

        RectangularGlow {
            anchors.fill: parent
            visible: home.openness > 0
            glowRadius: 18
            spread: 0.1
            cornerRadius: 22 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.35 * home.openness)
        }

        Item {
            id: screen
            anchors.fill: parent
            layer.enabled: home.openness > 0
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: screen.width
                    height: screen.height
                    radius: 24 * home.openness
                }
            }

            Loader {
                id: page
                objectName: "currentPage"
                anchors.fill: parent
                sourceComponent: {
                    switch (homeState.currentPage) {
                    case "ProductList": return productList
                    case "CartPage": return cartPage
                    case "ManageInvoice": return manageInvoice
                    default: return paymentPage
                    }
                }
            }
        }

        // While open, a tap on the main screen shuts the drawer, a drag moves it.
        MouseArea {
            anchors.fill: parent
            enabled: home.openness > 0
            preventStealing: true
            onPressed: (mouse) => home.beginDrag(mapToItem(home, mouse.x, 0).x)
            onPositionChanged: (mouse) => home.moveDrag(mapToItem(home, mouse.x, 0).x)
            onReleased: home.endDrag(true)
        }
    }

    // A drag from the left edge opens the drawer (also where a page has no
    // menu button); a drag on the slid-aside screen shuts it.
    MouseArea {
        id: edgeDrag
        objectName: "drawerEdge"
        z: 10
        width: home.openness > 0 ? 0 : 14
        height: parent.height
        preventStealing: true
        onPressed: (mouse) => home.beginDrag(mapToItem(home, mouse.x, 0).x)
        onPositionChanged: (mouse) => home.moveDrag(mapToItem(home, mouse.x, 0).x)
        onReleased: home.endDrag(false)
    }

    Component {
        id: productList
        DrawerPage {
            objectName: "ProductList"
            body: Component { HomeScreen {} }
        }
    }
    Component {
        id: cartPage
        DrawerPage {
            objectName: "CartPage"
            body: Component { CartScreen {} }
        }
    }
    Component {
        id: paymentPage
        DrawerPage {
            objectName: "PaymentPage"
            body: Component { InvoiceScreen {} }
        }
    }
    Component {
        id: manageInvoice
        ManageInvoice {}
    }

    // A form that signs in another account starts the current page over.
    Connections {
        target: Services
        function onAccountSwitched() {
            page.active = false
            page.active = true
        }
    }
}
