import QtQuick
import Lyra.App

// The desktop shell's root: the sign-in flow while nobody is signed in, else
// the signed-in application. Decided when made: a sign-in at start replaces
// the sign-in screen by a new root, which then finds the user.
Item {
    id: root
    objectName: "fluentNavigation"

    Component.onCompleted: loader.sourceComponent = Services.signedIn ? signedInApp : registration

    Loader {
        id: loader
        anchors.fill: parent
    }

    Component {
        id: registration
        RegistrationPage {}
    }

    Component {
        id: signedInApp
        Item {
            // A form that signs in another account starts the page over for it.
            Connections {
                target: Services
                function onAccountSwitched() {
                    page.active = false
                    page.active = true
                }
            }
            Loader {
                id: page
                anchors.fill: parent
                sourceComponent: MyPageWidget {}
            }
        }
    }
}
