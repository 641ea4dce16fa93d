pragma Singleton
import QtQuick

// The product's colours and icons, in one place. (Not "Palette": Qt Quick
// has a type of that name, which wins the lookup.)
QtObject {
    readonly property color teal: "#008F86"
    readonly property color darkRed: "#9F0312"
    readonly property color notReached: "#CACACA"
    readonly property color errorRed: "#F44336"
    readonly property color successGreen: "#4CAF50"
    readonly property color paneBackground: "#F3F3F3"
    readonly property color windowBackground: "#FAFAFA"
    readonly property color divider: "#E0E0E0"
    readonly property color textPrimary: "#1F1F1F"
    readonly property color textSecondary: "#616161"

    function icon(name) { return "qrc:/Lyra/App/components/icons/" + name + ".svg" }
}
