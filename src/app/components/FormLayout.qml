import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The scrollable, centred column of an account form. A tap outside a field
// takes the keyboard focus away.
Flickable {
    id: flick
    default property alias content: column.data
    property int maxWidth: 440
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 64)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    MouseArea {
        width: flick.contentWidth
        height: flick.contentHeight
        onPressed: (mouse) => { flick.forceActiveFocus(); mouse.accepted = false }
    }

    ColumnLayout {
        id: column
        width: Math.min(flick.width - 48, flick.maxWidth)
        x: (flick.width - width) / 2
        y: 32
        spacing: 14
    }
}
