import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A text button coloured by its interaction states; the selected state is
// in the set exactly while `selected` is true.
Button {
    id: control

    property bool selected: false
    // Style: colours of the normal and the selected state.
    property color normalBackground: "#9F0312"
    property color normalForeground: "white"
    property color selectedBackground: "white"
    property color selectedForeground: "#9F0312"

    font.bold: true
    flat: true

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.selected ? control.selectedForeground : control.normalForeground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 112
        implicitHeight: 36
        radius: 4
        color: control.selected ? control.selectedBackground : control.normalBackground
        border.width: control.selected ? 1 : 0
        border.color: control.selectedForeground
        opacity: control.down ? 0.8 : 1.0
    }
}
