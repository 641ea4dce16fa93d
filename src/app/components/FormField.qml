import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material

// A text field with a hint, an optional eye toggle and its message below.
ColumnLayout {
    id: field
    property alias text: input.text
    property alias hint: input.placeholderText
    property alias input: input
    property string errorText
    property bool secret: false
    property bool hidden: true
    property int inputHints: Qt.ImhNone
    signal edited(string text)
    signal eyeToggled()

    spacing: 2

    TextField {
        id: input
        objectName: field.objectName + "Input"
        Layout.fillWidth: true
        echoMode: field.secret && field.hidden ? TextInput.Password : TextInput.Normal
        inputMethodHints: field.inputHints
        rightPadding: field.secret ? 44 : 12
        selectByMouse: true
        Material.accent: field.errorText.length > 0 ? Theme.errorRed : Theme.teal
        onTextEdited: field.edited(text)

        ToolButton {
            id: eye
            objectName: field.objectName + "Eye"
            visible: field.secret
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            focusPolicy: Qt.NoFocus
            icon.source: Theme.icon(field.hidden ? "eye-off" : "eye")
            icon.color: Theme.textSecondary
            icon.width: 22
            icon.height: 22
            onClicked: field.eyeToggled()
        }
    }
    Label {
        objectName: field.objectName + "Error"
        Layout.fillWidth: true
        Layout.leftMargin: 4
        visible: field.errorText.length > 0
        text: field.errorText
        color: Theme.errorRed
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
