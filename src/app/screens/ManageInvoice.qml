import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lyra.App

// The invoices of all accounts, one status at a time, newest date first; a
// long press opens the sheet that moves an invoice on.
Page {
    id: screen
    objectName: "manageInvoice"
    readonly property alias manageState: manageState
    readonly property alias sheet: sheet

    ManageInvoiceState {
        id: manageState
        onActionFailed: (message) => SnackBarService.showSnackBar(screen, message, true)
    }

    // The status line painter of a status.
    function _getLinePainter(status) {
        switch (status) {
        case "paid": return linePainter2
        case "shipped": return linePainter3
        default: return linePainter1
        }
    }
    Component { id: linePainter1; LinePainter1 {} }
    Component { id: linePainter2; LinePainter2 {} }
    Component { id: linePainter3; LinePainter3 {} }

    // The viewer is never deletable from here and nothing waits for it.
    function openInvoice(row) {
        if (Services.shell === "mobile") {
            Navigation.outermost(screen).push(Qt.resolvedUrl("MyPDFViewer.qml"), {
                address: row.address,
                shownName: row.name,
                deletable: false,
                returnCallback: function() {}
            })
        } else {
            ShareFacility.openUrl(row.address)
        }
    }

    background: Rectangle { color: "white" }

    header: Item {
        objectName: "manageTopRow"
        implicitHeight: 64
        ToolButton {
            id: backArrow
            objectName: "manageBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            enabled: manageState.selectedStatus !== "formed"
            icon.source: "qrc:/Lyra/App/components/icons/back.svg"
            icon.width: 30
            icon.height: 30
            icon.color: enabled ? "#1F1F1F" : "#33000000"
            onClicked: manageState.changeScreen("pop")
        }
        Label {
            objectName: "manageTitle"
            anchors.centerIn: parent
            text: manageState.title
            color: "grey"
            font.pixelSize: 20
            font.bold: true
        }
        ToolButton {
            objectName: "manageForward"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            enabled: manageState.selectedStatus !== "shipped"
            icon.source: "qrc:/Lyra/App/components/icons/back.svg"
            icon.width: 30
            icon.height: 30
            icon.color: enabled ? "#1F1F1F" : "#33000000"
            rotation: 180
            onClicked: manageState.changeScreen("push")
        }
    }

    Column {
        objectName: "manageLoadFailed"
        anchors.centerIn: parent
        spacing: 12
        visible: manageState.errorText !== ""
        z: 2
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: manageState.errorText
            color: "#616161"
            font.pixelSize: 18
        }
        Button {
            objectName: "manageRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Повторить"
            highlighted: true
            Material.accent: "#008F86"
            onClicked: manageState.retry()
        }
    }

    ListView {
        id: list
        objectName: "manageList"
        anchors.fill: parent
        visible: manageState.errorText === ""
        clip: true
        model: manageState.rows
        ScrollBar.vertical: ScrollBar {}
        delegate: Column {
            required property var modelData
            width: list.width
            Label {
                objectName: "manageHeading"
                visible: modelData.heading !== ""
                width: parent.width
                topPadding: 10
                bottomPadding: 4
                horizontalAlignment: Text.AlignHCenter
                text: modelData.heading
                color: "grey"
                font.pixelSize: 18
                font.bold: true
            }
            InvoiceCard {
                objectName: "manageCard_" + modelData.name
                x: 8
                width: parent.width - 16
                name: modelData.name
                address: modelData.address
                onTapped: screen.openInvoice(modelData)
                onLongPressed: sheet.openFor(modelData.address)
                onShareClicked: ShareFacility.share(this, modelData.address)
            }
        }
    }

    // The sheet of one invoice: name, dates, status line, next step.
    Drawer {
        id: sheet
        objectName: "invoiceSheet"
        property string address
        property var record: ({})
        readonly property string status: record.status || ""
        edge: Qt.BottomEdge
        width: screen.width
        height: 300
        modal: true
        interactive: opened
        background: Rectangle {
            color: "white"
            radius: 12
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 12; color: "white" }
        }

        function openFor(address) {
            sheet.address = address
            sheet.record = manageState.sheet(address)
            open()
        }

        readonly property real fixedHeight: 20 + nameText.height + dates.height + 50 + labels.height + 45 + 16
        readonly property real flexible: Math.max(0, height - fixedHeight)

        Column {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.bottomMargin: 16
            LinePainter {
                width: parent.width
                height: 20
            }
            TextEdit {
                id: nameText
                objectName: "sheetName"
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: sheet.record.name || ""
                font.pixelSize: 20
                font.bold: true
                color: "#85000000"
                selectionColor: "#008F86"
            }
            Item { width: 1; height: sheet.flexible * 17 / 24 }
            Item {
                id: dates
                width: parent.width
                height: formedDate.implicitHeight
                readonly property real gap: (width - formedDate.implicitWidth - paidDate.implicitWidth
                                             - shippedDate.implicitWidth) / 4
                Label {
                    id: formedDate
                    objectName: "sheetFormed"
                    x: dates.gap
                    text: sheet.record.formed || ""
                    color: "#1F1F1F"
                }
                Label {
                    id: paidDate
                    objectName: "sheetPaid"
                    x: 2 * dates.gap + formedDate.implicitWidth
                    text: sheet.record.paid || ""
                    color: sheet.record.paidPlaceholder ? "white" : "#1F1F1F"
                }
                Label {
                    id: shippedDate
                    objectName: "sheetShipped"
                    x: 3 * dates.gap + formedDate.implicitWidth + paidDate.implicitWidth
                    text: sheet.record.shipped || ""
                    color: sheet.record.shippedPlaceholder ? "white" : "#1F1F1F"
                }
            }
            Loader {
                objectName: "sheetStatusLine"
                x: 20
                width: parent.width - 50
                height: 50
                sourceComponent: screen._getLinePainter(sheet.status)
            }
            Item {
                id: labels
                width: parent.width
                height: formedLabel.implicitHeight
                readonly property real gap: (width - formedLabel.implicitWidth - paidLabel.implicitWidth
                                             - shippedLabel.implicitWidth) / 4
                Label { id: formedLabel; x: labels.gap; text: "Сформирован"; color: "#616161" }
                Label {
                    id: paidLabel
                    x: 2 * labels.gap + formedLabel.implicitWidth
                    text: "Оплачен    "
                    color: "#616161"
                }
                Label {
                    id: shippedLabel
                    x: 3 * labels.gap + formedLabel.implicitWidth + paidLabel.implicitWidth
                    text: "Отгружен"
                    color: "#616161"
                }
            }
            Item { width: 1; height: sheet.flexible * 7 / 24 }
            Button {
                objectName: "sheetButton"
                width: parent.width
                height: 45
                readonly property bool active: sheet.record.buttonActive === true
                text: sheet.record.buttonText || ""
                font.pixelSize: 18
                font.capitalization: Font.MixedCase
                Material.background: active ? "#008F86" : "#E9F1F1"
                Material.foreground: active ? "white" : "#008F86"
                Material.elevation: active ? 2 : 0
                background: Rectangle { radius: 4; color: parent.active ? "#008F86" : "#E9F1F1" }
                contentItem: Label {
                    text: parent.text
                    font: parent.font
                    color: parent.active ? "white" : "#008F86"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    if (!active)
                        return
                    const address = sheet.address
                    sheet.close()
                    manageState.updateInvoiceStatus(address)
                }
            }
        }
    }
}
