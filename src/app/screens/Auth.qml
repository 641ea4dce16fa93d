import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lyra.App

// The sign-in view shown inside the signed-in shells.
Item {
    id: view
    objectName: "auth"
    readonly property alias formState: form

    AuthState {
        id: form
        onMessage: (text, isError) => SnackBarService.showSnackBar(view, text, isError)
    }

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
            input.onAccepted: submit.clicked()
        }
        PrimaryButton {
            id: submit
            objectName: "submit"
            Layout.fillWidth: true
            Layout.topMargin: 8
            implicitHeight: 45
            fill: Theme.darkRed
            font.pixelSize: 18
            text: "Войти"
            enabled: !form.busy
            onClicked: form.login()
        }
        RowLayout {
            Layout.fillWidth: true
            LinkButton {
                objectName: "toSignUp"
                text: "Регистрация"
                underline: true
                onClicked: Navigation.nearest(view).push(Qt.resolvedUrl("SignUpScreen.qml"))
            }
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "toReset"
                text: "Сбросить пароль"
                onClicked: Navigation.nearest(view).push(Qt.resolvedUrl("ResetPasswordScreen.qml"))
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
