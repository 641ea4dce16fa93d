import QtQuick
import QtQuick.Shapes

// A bin with a cross on it, drawn in a 24 x 24 box.
Item {
    id: icon
    property color color: "white"
    implicitWidth: 24
    implicitHeight: 24

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: Math.min(icon.width, icon.height) / 24
        ShapePath {
            // Lid, handle and body.
            strokeColor: "transparent"
            fillColor: icon.color
            fillRule: ShapePath.OddEvenFill
            startX: 15.5; startY: 4
            PathLine { x: 14.5; y: 3 }
            PathLine { x: 9.5; y: 3 }
            PathLine { x: 8.5; y: 4 }
            PathLine { x: 5; y: 4 }
            PathLine { x: 5; y: 6 }
            PathLine { x: 19; y: 6 }
            PathLine { x: 19; y: 4 }
            PathLine { x: 15.5; y: 4 }
            PathMove { x: 6; y: 7 }
            PathLine { x: 6; y: 19 }
            PathQuad { x: 8; y: 21; controlX: 6; controlY: 21 }
            PathLine { x: 16; y: 21 }
            PathQuad { x: 18; y: 19; controlX: 18; controlY: 21 }
            PathLine { x: 18; y: 7 }
            PathLine { x: 6; y: 7 }
        }
        ShapePath {
            // The cross, cut out of the body.
            strokeColor: Qt.rgba(0, 0.56, 0.525, 1)
            strokeWidth: 1.8
            capStyle: ShapePath.RoundCap
            fillColor: "transparent"
            startX: 9.5; startY: 10.5
            PathLine { x: 14.5; y: 17.5 }
            PathMove { x: 14.5; y: 10.5 }
            PathLine { x: 9.5; y: 17.5 }
        }
    }
}
