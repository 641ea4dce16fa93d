import QtQuick
import QtQuick.Controls

// A text link (underlined where the form says so).
Label {
    id: link
    signal clicked()
    property bool underline: false
    color: Theme.teal
    font.pixelSize: 15
    font.underline: underline
    padding: 6
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
