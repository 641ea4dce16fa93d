import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lyra.App

// The buyer's details; "Сформировать счет" issues the invoice-offer.
Page {
    id: page
    objectName: "customerData"

    property string totalText
    property string deliveryText
    property string deliveryCostText
    property int couponPercent: 0
    readonly property alias screenState: customerState

    function close() {
        if (page.StackView.view)
            page.StackView.view.pop()
    }

    Material.accent: "#008F86"

    CustomerDataState {
        id: customerState
        totalText: page.totalText
        deliveryText: page.deliveryText
        deliveryCostText: page.deliveryCostText
        couponPercent: page.couponPercent
        buyer: buyerField.text
        inn: innField.text
        address: addressField.text
        phone: phoneField.text
        onIssued: (message, url) => {
            SnackBarService.showSnackBar(page, message, false)
            page.close()
        }
        onFailed: message => SnackBarService.showSnackBar(page, message, true)
    }

    function issue() {
        page.forceActiveFocus()
        customerState.issue()
    }

    header: ToolBar {
        Material.background: "#008F86"
        Material.foreground: "white"
        ToolButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:/Lyra/App/components/icons/back.svg"
            icon.color: "white"
            onClicked: page.close()
        }
        Label {
            anchors.centerIn: parent
            text: "Данные покупателя"
            font.pixelSize: 20
            color: "white"
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: page.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            id: form
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: formColumn.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: formColumn
                x: 16
                y: 16
                width: form.width - 32
                spacing: 6

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    BuyerTypeToggle {
                        objectName: "individualToggle"
                        Layout.preferredWidth: formColumn.width / 2 - 10
                        text: "Физ лицо"
                        chosen: customerState.individual
                        onClicked: customerState.individual = true
                    }
                    Item { Layout.fillWidth: true }
                    BuyerTypeToggle {
                        objectName: "entityToggle"
                        Layout.preferredWidth: formColumn.width / 2 - 10
                        text: "ИП/ЮР лицо"
                        chosen: !customerState.individual
                        onClicked: customerState.individual = false
                    }
                }

                FieldLabel { text: "Покупатель:" }
                TextField {
                    id: buyerField
                    objectName: "buyerField"
                    Layout.fillWidth: true
                    placeholderText: "ИП Соколов Игорь Петрович"
                    inputMethodHints: Qt.ImhNone
                }
                ErrorText { shown: customerState.buyerError }

                FieldLabel { text: "ИНН покупателя:" }
                TextField {
                    id: innField
                    objectName: "innField"
                    Layout.fillWidth: true
                    placeholderText: "7700123456"
                    inputMethodHints: Qt.ImhDigitsOnly
                }
                ErrorText { shown: customerState.innError }

                FieldLabel { text: "Адрес покупателя:" }
                TextArea {
                    id: addressField
                    objectName: "addressField"
                    Layout.fillWidth: true
                    // Fixed at two lines, as the invoice's buyer line expects.
                    Layout.preferredHeight: 2 * font.pixelSize * 1.4 + topPadding + bottomPadding
                    placeholderText: "123120, Московская обл., г. Владимировка, ул. Ленина, д.7а"
                    wrapMode: TextEdit.Wrap
                    inputMethodHints: Qt.ImhNone
                }
                ErrorText { shown: customerState.addressError }

                FieldLabel { text: "Телефон покупателя:" }
                TextField {
                    id: phoneField
                    objectName: "phoneField"
                    Layout.fillWidth: true
                    placeholderText: "+7 (900) 555 00 55"
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                }
                ErrorText { shown: customerState.phoneError }
            }
        }

        Button {
            objectName: "issueButton"
            Layout.fillWidth: true
            Layout.margins: 12
            text: "Сформировать счет"
            enabled: !customerState.busy
            Material.background: "#9F0312"
            Material.foreground: "white"
            onClicked: page.issue()
        }
    }

    component FieldLabel: Label {
        Layout.topMargin: 10
        font.bold: true
    }

    component ErrorText: Label {
        objectName: "fieldError"
        property bool shown: false
        visible: shown
        text: "Поле не может быть пустым"
        color: "#D32F2F"
        font.pixelSize: 12
    }

    component BuyerTypeToggle: AbstractButton {
        id: toggle
        property bool chosen: false
        implicitHeight: 44
        contentItem: Label {
            text: toggle.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.bold: true
            color: toggle.chosen ? "white" : "black"
        }
        background: Rectangle {
            radius: 6
            color: toggle.chosen ? "#008F86" : "white"
            border.color: "#BDBDBD"
            border.width: toggle.chosen ? 0 : 1
        }
    }
}
