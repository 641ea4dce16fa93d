import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Pdf
import Lyra.App

// One invoice PDF, page by page, swiped sideways; share, and for an invoice
// the customer may still withdraw, delete.
Page {
    id: viewer
    objectName: "myPdfViewer"
    property string address
    property string shownName
    property bool deletable: false
    // Called after a deletion; the customer's list passes its reload.
    property var returnCallback: null
    readonly property alias viewerState: viewerState

    MyPDFViewerState {
        id: viewerState
        address: viewer.address
        shownName: viewer.shownName
        onDeleted: {
            if (viewer.returnCallback)
                viewer.returnCallback()
            viewer.backToParent()
        }
        onDeleteFailed: (message) => SnackBarService.showSnackBar(viewer, message, true)
    }

    // A transient message lies at the bottom of the navigator, over this
    // page: the share button moves up above it, as a floating button does,
    // instead of staying under it where the message swallows its clicks.
    readonly property real messageLift: {
        const host = viewer.parent ? SnackBarService.hostOf(viewer) : null
        if (!host)
            return 0
        let lift = 0
        const items = host.children
        for (let i = 0; i < items.length; ++i) {
            const item = items[i]
            if (item.objectName === "snackBar" && item.visible)
                lift = Math.max(lift, item.height)
        }
        return lift
    }

    function backToParent() {
        if (viewer.StackView.view)
            viewer.StackView.view.pop()
    }
    function _deleteAccount() {
        confirm.open()
    }

    ConfirmDeleteDialog {
        id: confirm
        action: function() { viewerState.confirmDelete() }
    }

    header: ToolBar {
        Material.background: "#008F86"
        Material.foreground: "white"
        Material.elevation: 4
        implicitHeight: 56
        background: Rectangle { color: "#008F86" }
        ToolButton {
            id: back
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:/Lyra/App/components/icons/back.svg"
            icon.color: "white"
            onClicked: viewer.backToParent()
        }
        Label {
            objectName: "viewerTitle"
            anchors.left: back.right
            anchors.right: deleteButton.visible ? deleteButton.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: viewerState.title
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Medium
            elide: Label.ElideRight
        }
        ToolButton {
            id: deleteButton
            objectName: "deleteInvoiceButton"
            visible: viewer.deletable
            enabled: !viewerState.deleting
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Item {
                DeleteIcon { anchors.centerIn: parent; width: 26; height: 26; color: "white" }
            }
            onClicked: viewer._deleteAccount()
        }
    }
    background: Rectangle { color: "#F0F0F0" }

    PdfDocument {
        id: pdf
        source: viewerState.documentSource
        onStatusChanged: () => {
            if (pdf.status === PdfDocument.Error)
                viewerState.documentError(pdf.error)
        }
    }

    BusyIndicator {
        objectName: "viewerLoading"
        anchors.centerIn: parent
        running: viewerState.loading
        visible: running
        Material.accent: "#008F86"
    }

    Column {
        objectName: "viewerLoadFailed"
        anchors.centerIn: parent
        spacing: 12
        visible: !viewerState.loading && viewerState.errorText !== ""
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: viewerState.errorText
            color: "#616161"
            font.pixelSize: 18
        }
        Button {
            objectName: "viewerRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Повторить"
            highlighted: true
            Material.accent: "#008F86"
            onClicked: viewerState.retry()
        }
    }

    // The pages side by side, each fitted to the width; a swipe moves one page.
    ListView {
        id: pages
        objectName: "pdfPages"
        anchors.fill: parent
        visible: !viewerState.loading && viewerState.errorText === ""
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.StopAtBounds
        spacing: 8
        clip: true
        model: pdf.pageCount
        onCurrentIndexChanged: {
            if (count > 0)
                viewerState.pageChanged(currentIndex, pdf.pageCount)
        }

        delegate: Flickable {
            id: pageArea
            required property int index
            width: pages.width
            height: pages.height
            contentWidth: width
            contentHeight: Math.max(height, pageImage.height + 16)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            PdfPageImage {
                id: pageImage
                objectName: "pdfPage_" + pageArea.index
                readonly property size pointSize: pdf.pagePointSize(pageArea.index)
                readonly property real pageScale: pointSize.width > 0 ? width / pointSize.width : 1
                y: 8
                width: pageArea.width
                height: pointSize.width > 0 ? width * pointSize.height / pointSize.width : width * 1.414
                document: pdf
                currentFrame: pageArea.index
                fillMode: Image.PreserveAspectFit
                sourceSize.width: width * Screen.devicePixelRatio
                asynchronous: true

                Rectangle {
                    anchors.fill: parent
                    z: -1
                    color: "white"
                }
                // Links in the page: web addresses go to the browser, page
                // links to their page.
                Repeater {
                    model: PdfLinkModel { document: pdf; page: pageArea.index }
                    delegate: MouseArea {
                        required property rect rectangle
                        required property url url
                        required property int page
                        x: rectangle.x * pageImage.pageScale
                        y: rectangle.y * pageImage.pageScale
                        width: rectangle.width * pageImage.pageScale
                        height: rectangle.height * pageImage.pageScale
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            if (url.toString() !== "")
                                ShareFacility.openUrl(url.toString())
                            else if (page >= 0)
                                pages.currentIndex = page
                        }
                    }
                }
            }
        }
    }

    RoundButton {
        objectName: "viewerShareButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 16 + viewer.messageLift
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        height: 48
        radius: 24
        leftPadding: 16
        rightPadding: 20
        Material.background: "#008F86"
        Material.foreground: "white"
        Material.elevation: 6
        background: Rectangle { radius: 24; color: "#008F86" }
        contentItem: Row {
            spacing: 8
            ShareIcon { width: 22; height: 22; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            Label {
                text: "Отправить"
                color: "white"
                font.pixelSize: 15
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        onClicked: ShareFacility.share(this, viewer.address)
    }
}
