import QtQuick
import Lyra.App

// The sign-in flow at start: its own navigator with the sign-in screen first.
LyraStackView {
    objectName: "registrationPage"
    lyraRegistration: true
    startPage: Component { LoginScreen {} }
}
