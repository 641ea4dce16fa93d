import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lyra.App

// Asks before an invoice is deleted; action runs on "Удалить" without
// being waited for.
Dialog {
    id: dialog
    objectName: "confirmDeleteDialog"
    property var action: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 360)
    modal: true
    title: "Удалить счет?"

    Label {
        width: parent.width
        wrapMode: Text.Wrap
        text: "Вы уверены, что хотите удалить этот счет?"
        font.pixelSize: 16
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        Button {
            objectName: "confirmDeleteCancel"
            text: "Отмена"
            font.capitalization: Font.MixedCase
            flat: false
            Material.background: "white"
            Material.foreground: "#008F86"
            onClicked: dialog.close()
        }
        Button {
            objectName: "confirmDeleteOk"
            text: "Удалить"
            font.capitalization: Font.MixedCase
            Material.background: "#008F86"
            Material.foreground: "white"
            onClicked: {
                if (dialog.action)
                    dialog.action()
                dialog.close()
            }
        }
    }
}
