import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lyra.App

// A transient information bar: title, text and a close cross. Closes itself
// after 3 seconds.
Rectangle {
    id: notice
    objectName: "dateNotice"
    property string title
    property string text
    signal closed()

    implicitWidth: Math.min(560, row.implicitWidth + 32)
    implicitHeight: 52
    radius: 6
    color: "#F4FAFA"
    border.color: "#B9DEDB"

    Timer {
        running: true
        interval: 3000
        onTriggered: notice.closed()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 6
        spacing: 12
        Image {
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            sourceSize: Qt.size(36, 36)
            source: Theme.icon("info")
            layer.enabled: true
            opacity: 0.9
        }
        Label {
            objectName: "dateNoticeTitle"
            text: notice.title
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Label {
            objectName: "dateNoticeText"
            Layout.fillWidth: true
            text: notice.text
            font.pixelSize: 14
            color: Theme.textPrimary
            elide: Text.ElideRight
        }
        ToolButton {
            objectName: "dateNoticeClose"
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            icon.source: Theme.icon("close")
            icon.color: Theme.textSecondary
            icon.width: 14
            icon.height: 14
            onClicked: notice.closed()
        }
    }
}
