import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lyra.App

// The catalogue: a search field over the list of items; each row opens its
// parameters and can put the item into the cart.
Item {
    id: screen
    objectName: "homeScreen"

    property bool phoneLayout: Services.shell === "mobile"
    readonly property alias screenState: homeState

    Material.accent: "#008F86"

    HomeScreenState {
        id: homeState
        onRefreshFailed: message => SnackBarService.showSnackBar(screen, message, true)
    }

    function search() {
        searchField.focus = false
        Qt.inputMethod.commit()
        homeState.searchItemsUpdate(searchField.text)
    }

    function openItem(row) {
        itemWindow.title = homeState.items.nameAt(row)
        itemWindow.rows = homeState.items.itemParams(row)
        itemWindow.open()
    }

    // A tap outside the controls takes the keyboard focus away.
    MouseArea {
        anchors.fill: parent
        onClicked: screen.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 0

        Item { Layout.preferredHeight: 10 }

        TextField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: "Поиск"
            rightPadding: suffix.width + 8
            onAccepted: screen.search()

            Row {
                id: suffix
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                ToolButton {
                    objectName: "clearButton"
                    visible: searchField.activeFocus
                    icon.source: "qrc:/Lyra/App/components/icons/close.svg"
                    icon.color: "#008F86"
                    focusPolicy: Qt.NoFocus
                    Material.foreground: "#008F86"
                    onClicked: searchField.clear()
                }
                ToolButton {
                    objectName: "searchButton"
                    text: "\u2315"
                    font.pixelSize: 22
                    focusPolicy: Qt.NoFocus
                    Material.foreground: "#008F86"
                    onClicked: screen.search()
                }
            }
        }

        Item { Layout.preferredHeight: 15 }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                anchors.centerIn: parent
                visible: homeState.loading
                spacing: 12
                BusyIndicator {
                    objectName: "loadingIndicator"
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: homeState.loading
                    Material.accent: "#008F86"
                }
                Label {
                    objectName: "progressText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: homeState.progressText
                    visible: text !== ""
                    color: "#555555"
                }
            }

            ColumnLayout {
                anchors.fill: parent
                visible: !homeState.loading
                spacing: 0

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    border.color: "#CCCCCC"
                    border.width: 1
                    radius: 4
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 16
                        Label { text: "\u2630"; font.pixelSize: 18 }
                        Label { text: "Наименование"; font.bold: true }
                        Item { Layout.fillWidth: true }
                        Label { text: "Корзина"; font.bold: true }
                    }
                }

                ListView {
                    id: list
                    objectName: "itemList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: homeState.items
                    reuseItems: true
                    cacheBuffer: 400
                    ScrollBar.vertical: ScrollBar {}

                    delegate: ItemDelegate {
                        id: row
                        objectName: "itemRow"
                        required property int index
                        required property string nameFull
                        required property bool selected
                        required property string buttonText
                        width: list.width
                        height: 56
                        onClicked: screen.openItem(index)

                        contentItem: RowLayout {
                            spacing: 12
                            Label { text: "\u25A6"; font.pixelSize: 22; color: "#555555" }
                            Label {
                                Layout.fillWidth: true
                                text: row.nameFull
                                elide: Text.ElideRight
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                            }
                            SelectableButton {
                                objectName: "addButton"
                                selected: row.selected
                                text: row.buttonText
                                onClicked: homeState.addToCart(row.index)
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
            }
        }
    }

    ItemWindow {
        id: itemWindow
        phoneLayout: screen.phoneLayout
        parent: Overlay.overlay
    }
}
