import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lyra.App

// The sign-up screen.
Page {
    id: page
    objectName: "signUpScreen"
    readonly property alias formState: form

    SignUpScreenState {
        id: form
        onMessage: (text, isError) => SnackBarService.showSnackBar(page, text, isError)
        onDone: Navigation.nearest(page).goToStart()
    }

    header: TealAppBar { title: "Зарегистрироваться" }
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
        }
        FormField {
            objectName: "password"
            Layout.fillWidth: true
            hint: "Введите пароль"
            secret: true
            hidden: form.passwordHidden
            inputHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
            errorText: form.passwordError
            onEdited: (text) => form.password = text
            onEyeToggled: form.togglePasswordHidden()
        }
        FormField {
            objectName: "repeatPassword"
            Layout.fillWidth: true
            hint: "Введите пароль еще раз"
            secret: true
            hidden: form.passwordHidden
            inputHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
            errorText: form.repeatPasswordError
            onEdited: (text) => form.repeatPassword = text
            onEyeToggled: form.togglePasswordHidden()
            input.onAccepted: submit.clicked()
        }
        PrimaryButton {
            id: submit
            objectName: "submit"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "Регистрация"
            enabled: !form.busy
            onClicked: { page.forceActiveFocus(); form.signUp() }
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
