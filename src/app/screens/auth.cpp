/*
 * After a sign-in, asks the shared app services, when they exist, to announce the account switch.
 */
#include "screens/auth.h"

#include "app_services.h"

namespace lyra {

void AuthState::afterSignIn()
{
    if (AppServices *services = AppServices::instance())
        services->announceAccountSwitch();
}

} // namespace lyra
