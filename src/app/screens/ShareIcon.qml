import QtQuick
import QtQuick.Shapes

// The share sign: three dots joined by two lines, drawn in a 24 x 24 box.
Item {
    id: icon
    property color color: "black"
    implicitWidth: 24
    implicitHeight: 24

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: Math.min(icon.width, icon.height) / 24
        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.8
            fillColor: "transparent"
            startX: 7; startY: 12
            PathLine { x: 17; y: 6 }
            PathMove { x: 7; y: 12 }
            PathLine { x: 17; y: 18 }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: icon.color
            PathAngleArc { centerX: 18; centerY: 5.5; radiusX: 3; radiusY: 3; startAngle: 0; sweepAngle: 360 }
            PathMove { x: 9; y: 12 }
            PathAngleArc { centerX: 6; centerY: 12; radiusX: 3; radiusY: 3; startAngle: 0; sweepAngle: 360 }
            PathMove { x: 21; y: 18.5 }
            PathAngleArc { centerX: 18; centerY: 18.5; radiusX: 3; radiusY: 3; startAngle: 0; sweepAngle: 360 }
        }
    }
}
