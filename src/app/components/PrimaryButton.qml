import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The main button of a form, in the accent colour unless told otherwise.
Button {
    id: button
    property color fill: Theme.teal
    Material.background: fill
    Material.foreground: "white"

    font.pixelSize: 16
    font.capitalization: Font.MixedCase
    implicitHeight: 48
}
