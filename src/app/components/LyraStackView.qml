import QtQuick
import QtQuick.Controls

// A navigator: a stack of pages with a start route. Screens reach the nearest
// or the outermost one through Navigation; transient messages shown from its
// pages appear at its bottom, so they outlive a page that closes.
StackView {
    id: stack

    readonly property bool lyraNavigator: true
    readonly property bool lyraSnackHost: true
    // The sign-in flow shown at start (its sign-in leads on to the shell).
    property bool lyraRegistration: false
    // The start route "/".
    property Component startPage
    property var startProperties: ({})
    property Item startItem: null

    clip: true

    Component.onCompleted: {
        if (startPage && depth === 0)
            startItem = push(startPage, startProperties, StackView.Immediate)
    }

    // Goes to the start route, removing every page above it. When the start
    // page was replaced meanwhile, a new one is made.
    function goToStart() {
        if (startItem && depth > 0 && get(0, StackView.DontLoad) === startItem) {
            if (depth > 1)
                pop(null)
        } else if (startPage) {
            startItem = replace(null, startPage, startProperties)
        }
    }
}
