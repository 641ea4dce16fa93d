#pragma once
// The error bodies of the three services, in the shapes their clients parse.

#include "http_message.h"

namespace lyra::localcloud::errors {

// Accounts: 400 {"error":{"code":400,"message":M,"errors":[{"message":M,"domain":"global","reason":"invalid"}]}}
HttpResponse auth(const QString &message, int status = 400);
// Missing API key, as the account service answers it.
HttpResponse missingApiKey();
HttpResponse badApiKey();
// Document database: {"error":{"code":C,"message":M,"status":S}}
HttpResponse firestore(int code, const QString &status, const QString &message);
HttpResponse permissionDenied();
HttpResponse unauthenticated();
// Object storage: {"error":{"code":C,"message":M}}
HttpResponse storage(int code, const QString &message);
// Anything outside the known routes.
HttpResponse notFound();
HttpResponse bodyTooLarge(qint64 limit);

} // namespace lyra::localcloud::errors
