import QtQuick
import QtQuick.Controls

// The coupon chips. The selection is this view's own state; a tap selects
// the chip and then reports its label through `chosen`.
Row {
    id: list

    readonly property var labels: ["Без купона", "1%", "2%", "3%"]
    property string selectedLabel: "Без купона"
    signal chosen(string label)

    spacing: 8

    Repeater {
        model: list.labels
        delegate: Rectangle {
            id: chip
            required property string modelData
            readonly property bool selected: list.selectedLabel === modelData
            objectName: "chip_" + modelData
            height: 32
            width: chipRow.implicitWidth + 24
            radius: 8
            color: selected ? "#008F86" : "#E0E0E0"

            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 4
                Text {
                    visible: chip.selected
                    text: "\u2713"
                    color: "white"
                    font.pixelSize: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: chip.modelData
                    color: chip.selected ? "white" : "black"
                    font.pixelSize: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    list.selectedLabel = chip.modelData
                    list.chosen(chip.modelData)
                }
            }
        }
    }
}
