import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lyra.App

// The customer's invoices, grouped as formed, paid and shipped.
Item {
    id: screen
    objectName: "invoiceScreen"
    readonly property alias invoiceState: invoiceState

    InvoiceScreenState { id: invoiceState }

    // The desktop shell keeps its pages: coming back to the list (from another
    // pane, or from the customer details over the window) shows the invoices
    // issued or moved on meanwhile.
    onVisibleChanged: if (visible && !invoiceState.loading) invoiceState.retry()

    // Desktop shell: the browser; phone layout: the viewer, which reloads
    // this list through _update after a deletion.
    function openInvoice(row) {
        if (Services.shell === "mobile") {
            Navigation.outermost(screen).push(Qt.resolvedUrl("MyPDFViewer.qml"), {
                address: row.address,
                shownName: row.name,
                deletable: row.deletable,
                returnCallback: function() { invoiceState._update() }
            })
        } else {
            ShareFacility.openUrl(row.address)
        }
    }

    BusyIndicator {
        objectName: "invoiceLoading"
        anchors.centerIn: parent
        running: invoiceState.loading
        visible: running
        Material.accent: "#008F86"
    }

    Column {
        objectName: "invoiceEmpty"
        anchors.centerIn: parent
        spacing: 12
        visible: !invoiceState.loading && invoiceState.errorText === "" && invoiceState.count === 0
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            height: 230
            fillMode: Image.PreserveAspectFit
            source: Services.asset("images/invoice_empty.png")
            smooth: true
            mipmap: true
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Список счетов пуст"
            color: "grey"
            font.pixelSize: 20
            font.bold: true
        }
    }

    Column {
        objectName: "invoiceLoadFailed"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        spacing: 12
        visible: !invoiceState.loading && invoiceState.errorText !== ""
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: invoiceState.errorText
            color: "#616161"
            font.pixelSize: 18
        }
        Button {
            objectName: "invoiceRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Повторить"
            highlighted: true
            Material.accent: "#008F86"
            onClicked: invoiceState.retry()
        }
    }

    ListView {
        id: list
        objectName: "invoiceList"
        anchors.fill: parent
        anchors.topMargin: 6
        visible: invoiceState.count > 0 && !invoiceState.loading
        clip: true
        model: invoiceState.rows
        ScrollBar.vertical: ScrollBar {}
        delegate: Column {
            required property var modelData
            required property int index
            width: list.width
            Component.onCompleted: invoiceState.rowBuilt()
            Label {
                objectName: "invoiceHeading"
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
                objectName: "invoiceCard_" + modelData.name
                x: 8
                width: parent.width - 16
                name: modelData.name
                address: modelData.address
                deletable: modelData.deletable
                onTapped: screen.openInvoice(modelData)
                onShareClicked: ShareFacility.share(this, modelData.address)
            }
        }
    }
}
