import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// All parameters of one catalogue item; closed by a tap outside it.
Popup {
    id: window
    objectName: "itemWindow"

    property string title
    // [{label, value}] in display order.
    property var rows: []
    property bool phoneLayout: false

    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    margins: 8
    padding: 0
    width: phoneLayout && parent ? parent.width - 16 : 400
    height: 500

    background: Rectangle {
        color: "white"
        radius: 5
    }

    contentItem: ColumnLayout {
        objectName: "itemWindowContent"
        spacing: 0
        Label {
            objectName: "itemTitle"
            Layout.fillWidth: true
            Layout.margins: 12
            text: window.title
            font.pixelSize: 18
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: "#DDDDDD"
        }
        Flickable {
            id: table
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: Math.max(width, grid.implicitWidth)
            contentHeight: grid.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}

            Column {
                id: grid
                readonly property real labelWidth: 230
                readonly property real valueWidth: Math.max(170, valueMetrics.widest + 24)

                TextMetrics { id: valueMetrics; property real widest: 0; font.italic: true }

                Row {
                    height: 40
                    Label {
                        width: grid.labelWidth
                        height: parent.height
                        leftPadding: 12
                        verticalAlignment: Text.AlignVCenter
                        text: "Параметры"
                        font.bold: true
                    }
                    Label {
                        width: grid.valueWidth
                        height: parent.height
                        leftPadding: 12
                        verticalAlignment: Text.AlignVCenter
                        text: "Значения"
                        font.bold: true
                    }
                }
                Repeater {
                    model: window.rows
                    delegate: Rectangle {
                        required property int index
                        required property var modelData
                        width: grid.labelWidth + grid.valueWidth
                        height: 36
                        // Odd rows (1, 3, ...) shaded: black at 0.08.
                        color: index % 2 === 0 ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
                        Row {
                            anchors.fill: parent
                            Label {
                                id: labelText
                                width: grid.labelWidth
                                height: parent.height
                                leftPadding: 12
                                rightPadding: 8
                                verticalAlignment: Text.AlignVCenter
                                text: modelData.label
                                font.italic: true
                            }
                            Label {
                                width: grid.valueWidth
                                height: parent.height
                                leftPadding: 12
                                verticalAlignment: Text.AlignVCenter
                                text: modelData.value
                                font.italic: true
                            }
                        }
                        Component.onCompleted: {
                            valueMetrics.text = modelData.value
                            valueMetrics.widest = Math.max(valueMetrics.widest, valueMetrics.advanceWidth)
                        }
                    }
                }
            }
        }
    }
}
