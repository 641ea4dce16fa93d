import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lyra.App

// The password reset screen.
Page {
    id: page
    objectName: "resetPasswordScreen"
    readonly property alias formState: form

    ResetPasswordScreenState {
        id: form
        onMessage: (text, isError) => SnackBarService.showSnackBar(page, text, isError)
        onDone: Navigation.nearest(page).goToStart()
    }

    header: TealAppBar { title: "Сброс пароля" }
    background: Rectangle { color: "white" }

    FormLayout {
        anchors.fill: parent

        FormField {
            objectName: "email"
            Layout.fillWidth: true
            hint: "Введите Email"
            inputHints: Qt.ImhEmailCharactersOnly
            errorText: form.emailError
            onEdited: (text) => form.email = text
            input.onAccepted: submit.clicked()
        }
        PrimaryButton {
            id: submit
            objectName: "submit"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "Сбросить пароль"
            enabled: !form.busy
            onClicked: { page.forceActiveFocus(); form.resetPassword() }
        }
        LinkButton {
            objectName: "toLogin"
            Layout.alignment: Qt.AlignHCenter
            text: "Войти"
            underline: true
            onClicked: Navigation.nearest(page).replace(Qt.resolvedUrl("LoginScreen.qml"))
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: form.busy
            visible: running
            Material.accent: Theme.teal
        }
    }
}
