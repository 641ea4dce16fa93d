import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lyra.App

// The sign-in screen.
Page {
    id: page
    objectName: "loginScreen"
    readonly property alias formState: form

    LoginScreenState {
        id: form
        onMessage: (text, isError) => SnackBarService.showSnackBar(page, text, isError)
        onSignedIn: {
            const navigator = Navigation.nearest(page)
            // At start the shell's root follows; elsewhere the shell switches
            // to the account just signed in, which starts it over.
            if (navigator && navigator.lyraRegistration)
                navigator.replace(Qt.resolvedUrl("../shells/desktop/FluentNavigation.qml"))
            else
                Services.announceAccountSwitch()
        }
    }

    header: TealAppBar { title: "Войти в аккаунт" }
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
            inputHints: Qt.ImhHiddenText | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
            errorText: form.passwordError
            onEdited: (text) => form.password = text
            onEyeToggled: form.togglePasswordHidden()
            input.onAccepted: submit.clicked()
        }
        PrimaryButton {
            id: submit
            objectName: "submit"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "Войти"
            enabled: !form.busy
            onClicked: { page.forceActiveFocus(); form.login() }
        }
        RowLayout {
            Layout.fillWidth: true
            LinkButton {
                objectName: "toSignUp"
                text: "Регистрация"
                underline: true
                onClicked: Navigation.nearest(page).replace(Qt.resolvedUrl("SignUpScreen.qml"))
            }
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "toReset"
                text: "Сбросить пароль"
                onClicked: Navigation.nearest(page).replace(Qt.resolvedUrl("ResetPasswordScreen.qml"))
            }
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: form.busy
            visible: running
            Material.accent: Theme.teal
        }
    }
}
