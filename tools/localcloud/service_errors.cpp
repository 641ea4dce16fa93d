/*
 * Builds the JSON error responses of the accounts, document database and storage services. Each
 * function fixes a status and a body shape. Document database errors are built through firestore,
 * so their bodies share the {"code","message","status"} layout.
 */
#include "service_errors.h"

#include <QJsonArray>

namespace lyra::localcloud::errors {

HttpResponse auth(const QString &message, int status)
{
    const QJsonObject detail{{"message", message}, {"domain", "global"}, {"reason", "invalid"}};
    return HttpResponse::json(status, QJsonObject{{"error", QJsonObject{
        {"code", status}, {"message", message}, {"errors", QJsonArray{detail}}}}});
}

// Returns 403 with reason "forbidden", in the accounts shape plus a status field of
// PERMISSION_DENIED.
HttpResponse missingApiKey()
{
    const QString message = QStringLiteral("The request is missing a valid API key.");
    const QJsonObject detail{{"message", message}, {"domain", "global"}, {"reason", "forbidden"}};
    return HttpResponse::json(403, QJsonObject{{"error", QJsonObject{
        {"code", 403}, {"message", message}, {"errors", QJsonArray{detail}},
        {"status", "PERMISSION_DENIED"}}}});
}

// Unlike a missing key, a wrong key gets 400 with INVALID_ARGUMENT.
HttpResponse badApiKey()
{
    const QString message = QStringLiteral("API key not valid. Please pass a valid API key.");
    const QJsonObject detail{{"message", message}, {"domain", "global"}, {"reason", "badRequest"}};
    return HttpResponse::json(400, QJsonObject{{"error", QJsonObject{
        {"code", 400}, {"message", message}, {"errors", QJsonArray{detail}},
        {"status", "INVALID_ARGUMENT"}}}});
}

HttpResponse firestore(int code, const QString &status, const QString &message)
{
    return HttpResponse::json(code, QJsonObject{{"error", QJsonObject{
        {"code", code}, {"message", message}, {"status", status}}}});
}

HttpResponse permissionDenied()
{
    return firestore(403, "PERMISSION_DENIED", "Missing or insufficient permissions.");
}

HttpResponse unauthenticated()
{
    return firestore(401, "UNAUTHENTICATED",
                     "Request had invalid authentication credentials. Expected OAuth 2 access token, "
                     "login cookie or other valid authentication credential.");
}

HttpResponse storage(int code, const QString &message)
{
    return HttpResponse::json(code, QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}});
}

HttpResponse notFound()
{
    // Its body has the document database shape, whatever service the unknown path looked like.
    return firestore(404, "NOT_FOUND", "Not Found");
}

HttpResponse bodyTooLarge(qint64 limit)
{
    // Returns status 413 with INVALID_ARGUMENT in the body. A limit of 2097152 reads "Request
    // payload size exceeds the limit: 2097152 bytes."
    return firestore(413, "INVALID_ARGUMENT",
                     QStringLiteral("Request payload size exceeds the limit: %1 bytes.").arg(limit));
}

} // namespace lyra::localcloud::errors
