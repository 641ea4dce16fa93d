import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Lyra.App

// The cart: its lines with quantities, coupon chips, delivery choice and the
// total; "Перейти к оформлению" leads on to the buyer's details.
Item {
    id: screen
    objectName: "cartScreen"

    // The phone layout shows its own heading; the desktop page header has one.
    property bool phoneLayout: Services.shell === "mobile"
    readonly property alias screenState: cartState


    Material.accent: "#008F86"

    CartScreenState {
        id: cartState
        addressText: addressField.text
        addressFocused: addressField.activeFocus
    }

    function goOn() {
        cartState.isRegistered()
        // The buyer's details cover the whole window; the sign-in stays in the pane.
        if (cartState.signedIn)
            Navigation.outermost(screen).push(customerDataPage, cartState.customerDataArguments())
        else
            Navigation.nearest(screen).push(loginPage)
    }

    Component {
        id: customerDataPage
        CustomerData {}
    }
    Component {
        id: loginPage
        LoginScreen {}
    }

    // A tap outside the controls takes the focus away from the address.
    MouseArea {
        anchors.fill: parent
        onClicked: screen.forceActiveFocus()
    }

    Column {
        objectName: "emptyCart"
        anchors.centerIn: parent
        visible: cartState.empty
        spacing: 12
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: Services.asset("images/Cart_empty2.png")
            height: 230
            fillMode: Image.PreserveAspectFit
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Корзина пуста"
            font.bold: true
            font.pixelSize: 18
            color: "grey"
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !cartState.empty
        spacing: 0

        Label {
            visible: screen.phoneLayout
            Layout.fillWidth: true
            Layout.margins: 12
            text: "Корзина"
            font.bold: true
            font.pixelSize: 22
        }
        Rectangle {
            visible: screen.phoneLayout
            Layout.fillWidth: true
            height: 1
            color: "#DDDDDD"
        }

        ListView {
            id: lineList
            objectName: "cartLines"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: cartState.lines
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            delegate: Item {
                id: line
                objectName: "cartLine"
                required property int index
                required property string nameFull
                required property string countText
                width: lineList.width
                height: Math.max(56, lineRow.implicitHeight + 12)

                RowLayout {
                    id: lineRow
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 20
                    spacing: 8
                    Label {
                        text: "\u25A6"
                        font.pixelSize: 22
                        color: "#555555"
                    }
                    Label {
                        Layout.fillWidth: true
                        text: line.nameFull
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    RoundButton {
                        objectName: "minus"
                        text: "\u2212"
                        font.pixelSize: 18
                        Material.background: "#9F0312"
                        Material.foreground: "white"
                        onClicked: cartState.decrement(line.nameFull)
                    }
                    Label {
                        objectName: "count"
                        Layout.preferredWidth: 28
                        horizontalAlignment: Text.AlignHCenter
                        text: line.countText
                        font.pixelSize: 16
                    }
                    RoundButton {
                        objectName: "plus"
                        text: "+"
                        font.pixelSize: 18
                        Material.background: "#9F0312"
                        Material.foreground: "white"
                        onClicked: cartState.increment(line.nameFull)
                    }
                    Item { Layout.preferredWidth: 12 }
                    ToolButton {
                        objectName: "delete"
                        text: "\u2715"
                        font.pixelSize: 18
                        onClicked: cartState.removeAt(line.index)
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: "#E0E0E0"
                }
            }
        }

        // The bottom panel: rounded upper corners and a shadow.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: panelColumn.implicitHeight + 28
            z: 1

            Rectangle {
                anchors.fill: parent
                anchors.bottomMargin: -radius
                radius: 18
                color: "white"
                layer.enabled: true
                layer.effect: ElevationEffect { elevation: 8 }
            }

            ColumnLayout {
                id: panelColumn
                anchors.fill: parent
                anchors.margins: 14
                spacing: 8

                Flickable {
                    Layout.fillWidth: true
                    Layout.preferredHeight: couponRow.implicitHeight
                    contentWidth: couponRow.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    Row {
                        id: couponRow
                        Label {
                            text: "Купон на скидку    "
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        CouponList {
                            objectName: "couponList"
                            onChosen: label => cartState.handleSwitch(label)
                        }
                    }
                }

                Row {
                    id: deliveryChoice
                    Layout.fillWidth: true
                    spacing: 20
                    DeliveryToggle {
                        objectName: "pickupToggle"
                        width: deliveryChoice.width / 2 - 10
                        title: "Самовывоз"
                        subtitle: "г.Москва 1я ул. Складская д.4"
                        chosen: !cartState.delivery
                        onClicked: cartState.delivery = false
                    }
                    DeliveryToggle {
                        objectName: "deliveryToggle"
                        width: deliveryChoice.width / 2 - 10
                        title: "Доставка"
                        subtitle: "До ближайшего ПВЗ Деловые Линии"
                        chosen: cartState.delivery
                        onClicked: cartState.delivery = true
                    }
                }

                TextField {
                    id: addressField
                    objectName: "addressField"
                    visible: cartState.delivery
                    Layout.fillWidth: true
                    placeholderText: "Введите адрес доставки"
                    rightPadding: 36
                    Label {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.rightMargin: 8
                        text: "\u27A4"
                        font.pixelSize: 18
                        color: addressField.activeFocus ? "#008F86" : "grey"
                    }
                }

                Rectangle {
                    objectName: "freeDeliveryHint"
                    visible: cartState.showFreeDeliveryHint
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    radius: 4
                    color: "#EEEEEE"
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        Label { text: "Бесплатная доставка от 50 000р"; color: "#555555" }
                        Item { Layout.fillWidth: true }
                        Image {
                            source: "qrc:/Lyra/App/components/icons/cart.svg"
                            sourceSize.width: 20
                            sourceSize.height: 20
                            opacity: 0.6
                        }
                    }
                }

                TotalsRow {
                    objectName: "couponRow"
                    visible: cartState.couponPercent !== 0
                    label: "Купон:"
                    value: cartState.couponRowText
                }
                TotalsRow {
                    objectName: "deliveryRow"
                    label: "Доставка:"
                    value: cartState.deliveryDisplayText
                }
                TotalsRow {
                    objectName: "totalRow"
                    label: "Общая стоимость:"
                    value: cartState.totalText
                    bold: true
                }

                Button {
                    objectName: "goOnButton"
                    Layout.fillWidth: true
                    text: "Перейти к оформлению"
                    Material.background: "#9F0312"
                    Material.foreground: "white"
                    onClicked: screen.goOn()
                }
            }
        }
    }

    component TotalsRow: RowLayout {
        property string label
        property string value
        property bool bold: false
        Layout.fillWidth: true
        Label { text: parent.label; font.bold: parent.bold }
        Item { Layout.fillWidth: true }
        Label { objectName: "value"; text: parent.value; font.bold: parent.bold }
    }

    component DeliveryToggle: AbstractButton {
        id: toggle
        property string title
        property string subtitle
        property bool chosen: false
        implicitHeight: 56
        contentItem: Column {
            spacing: 2
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: toggle.title
                font.bold: true
                color: toggle.chosen ? "white" : "black"
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: toggle.subtitle
                font.pixelSize: 11
                elide: Text.ElideRight
                color: toggle.chosen ? "white" : "black"
            }
        }
        topPadding: 8
        bottomPadding: 8
        leftPadding: 6
        rightPadding: 6
        background: Rectangle {
            radius: 6
            color: toggle.chosen ? "#008F86" : "white"
            border.color: "#BDBDBD"
            border.width: toggle.chosen ? 0 : 1
        }
    }
}
