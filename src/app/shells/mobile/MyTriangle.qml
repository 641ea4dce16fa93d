import QtQuick
import QtQuick.Shapes

// A block whose left edge slants from the bottom-left corner up to two
// thirds of the top edge.
Shape {
    id: shape
    property color color: "#008F86"
    antialiasing: true
    ShapePath {
        fillColor: shape.color
        strokeWidth: -1
        startX: 0; startY: shape.height
        PathLine { x: shape.width / 1.5; y: 0 }
        PathLine { x: shape.width; y: 0 }
        PathLine { x: shape.width; y: shape.height }
        PathLine { x: 0; y: shape.height }
    }
}
