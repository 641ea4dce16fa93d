#pragma once
// AuthState: the sign-in view shown inside the signed-in shells. The same
// form as the sign-in screen; after a sign-in the shell switches to the
// account just signed in.

#include "screens/login_screen.h"

namespace lyra {

class AuthState : public LoginScreenState {
    Q_OBJECT
    QML_ELEMENT

public:
    using LoginScreenState::LoginScreenState;

protected:
    void afterSignIn() override;
};

} // namespace lyra
