import QtQuick
import QtQuick.Controls

// One transient message at the bottom of its host; SnackBarService makes it.
Rectangle {
    id: bar
    objectName: "snackBar"
    property string message
    property bool isError: false
    property int duration: 4000
    // Made in C++, so C++ deletes it when this fires.
    signal expired()

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    height: label.implicitHeight + 28
    z: 1000
    color: isError ? Theme.errorRed : Theme.successGreen
    opacity: 0

    Component.onCompleted: opacity = 1
    Behavior on opacity { NumberAnimation { duration: 150 } }

    Label {
        id: label
        objectName: "snackBarText"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        text: bar.message
        color: "white"
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    // Swallows clicks so the page below does not react.
    MouseArea { anchors.fill: parent }

    Timer {
        running: true
        interval: bar.duration
        onTriggered: bar.expired()
    }
}
