#pragma once
// The access rules of the hosted project (deploy/firebase/*.rules), enforced
// by the local cloud in the same way: documents "users/{uid}" and the objects
// under "invoices/".

#include <QJsonObject>
#include <QString>

#include <optional>

namespace lyra::localcloud {

struct AuthContext {
    bool signedIn = false;
    QString uid;
    QString email;
};

class AccessRules {
public:
    static bool allowGet(const AuthContext &auth, const QString &collection, const QString &id, bool callerIsAdmin);
    static bool allowList(const AuthContext &auth, const QString &collection, bool callerIsAdmin);
    // before absent: a create; after absent: a delete.
    static bool allowWrite(const AuthContext &auth, const QString &collection, const QString &id,
                           const std::optional<QJsonObject> &before, const std::optional<QJsonObject> &after,
                           bool callerIsAdmin);
    // Whether the stored role in these fields is the administrator's.
    static bool isAdminDocument(const std::optional<QJsonObject> &fields);

    static bool allowObjectGet(const AuthContext &auth, const QString &name);
    static bool allowObjectCreate(const AuthContext &auth, const QString &name, const QString &contentType,
                                  qint64 size, bool exists);

    static constexpr qint64 kMaxObjectSize = 10 * 1024 * 1024;
};

} // namespace lyra::localcloud
