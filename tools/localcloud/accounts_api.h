#pragma once
// The account service: sign-up, sign-in, reset codes (kept in an outbox),
// lookup and token refresh, with its own error messages.

#include "cloud_store.h"
#include "http_message.h"
#include "server_options.h"
#include "token_signer.h"

namespace lyra::localcloud {

class AccountsApi {
public:
    AccountsApi(CloudStore &store, const TokenSigner &signer, const ServerOptions &options);

    // Answers the routes under identitytoolkit.googleapis.com, securetoken.googleapis.com and emulator.
    HttpResponse handle(const HttpRequest &request, const QString &baseUrl);

    // Creates an account (lower-cased e-mail); empty uid when the e-mail is taken.
    QString createAccount(const QString &email, const QString &password);

private:
    HttpResponse signUp(const QJsonObject &body);
    HttpResponse signIn(const QJsonObject &body);
    HttpResponse sendOobCode(const QJsonObject &body);
    HttpResponse resetPassword(const QJsonObject &body);
    HttpResponse lookup(const QJsonObject &body);
    HttpResponse refresh(const HttpRequest &request);
    HttpResponse oobCodes(const QString &baseUrl);
    QJsonObject session(const Account &account);
    std::optional<HttpResponse> checkKey(const HttpRequest &request) const;

    CloudStore &m_store;
    const TokenSigner &m_signer;
    const ServerOptions &m_options;
};

} // namespace lyra::localcloud
