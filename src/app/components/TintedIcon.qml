import QtQuick
import Qt5Compat.GraphicalEffects
import Lyra.App

// One of the app's icons in a colour.
Image {
    id: icon
    property string name
    property color color: Theme.textPrimary
    source: Theme.icon(name)
    sourceSize: Qt.size(width * 2, height * 2)
    layer.enabled: true
    layer.effect: ColorOverlay { color: icon.color }
}
