/*
 * Decides, from the caller, the target and the document before and after, whether the local cloud
 * allows a read or write of a "users" document or an object under "invoices/". allowWrite refuses
 * a missing after, sends a missing before to allowCreate, and requires an update to leave every
 * field but "invoices" unchanged. The owner may then append one formed entry or remove one, and an
 * administrator, as given by callerIsAdmin, may make any other invoices change.
 */
#include "access_rules.h"

#include "typed_value.h"

#include <QJsonArray>
#include <QSet>

namespace lyra::localcloud {

namespace {
const QString kUsers = QStringLiteral("users");

bool isInvoicesFile(const QString &name)
{
    static const QString prefix = QStringLiteral("invoices/");
    // Accepts only a direct child: "invoices/a.pdf" passes, while "invoices/" and
    // "invoices/x/a.pdf" do not.
    return name.startsWith(prefix) && name.size() > prefix.size() && !name.mid(prefix.size()).contains('/');
}

// One entry still "formed": exactly the four keys, texts, "paid" and "shipped" empty.
bool isFormedEntry(const QJsonValue &value)
{
    const auto map = typed::asMap(value);
    if (!map)
        return false;
    const QStringList names = map->keys();
    const QSet<QString> keys(names.cbegin(), names.cend());
    // Any extra or missing key fails, for example a fifth key "note".
    if (keys != QSet<QString>{"url", "formed", "paid", "shipped"})
        return false;
    // "paid" and "shipped" must hold empty text; a missing or non-string value gives no string and
    // fails.
    return typed::asString(map->value("url")) && typed::asString(map->value("formed"))
        && typed::asString(map->value("paid")) == QString() && typed::asString(map->value("shipped")) == QString();
}

// The invoice list of a document, a missing field being an empty list; no list when it is not one.
std::optional<QJsonArray> invoices(const QJsonObject &fields)
{
    if (!fields.contains("invoices"))
        return QJsonArray{};
    // A present field that is not an array gives no list, which makes allowWrite refuse.
    return typed::asArray(fields.value("invoices"));
}

bool onlyInvoicesChange(const QJsonObject &before, const QJsonObject &after)
{
    const QStringList names = before.keys();
    QSet<QString> keys(names.cbegin(), names.cend());
    for (const QString &key : after.keys())
        keys.insert(key);
    for (const QString &key : keys) {
        // Comparing over the union of both key sets catches added and removed fields as well as
        // changed ones.
        if (key != "invoices" && before.value(key) != after.value(key))
            return false;
    }
    return true;
}

bool appendsOneFormed(const QJsonArray &oldList, const QJsonArray &newList)
{
    // Old [a, b] and new [a, b, c] pass only if a and b keep their places and c is formed.
    if (newList.size() != oldList.size() + 1)
        return false;
    for (qsizetype i = 0; i < oldList.size(); ++i) {
        if (newList.at(i) != oldList.at(i))
            return false;
    }
    return isFormedEntry(newList.last());
}

// Mirrors the hosted rule: old.hasAll(new), one fewer, and old.removeAll(new)
// leaves exactly one entry, a formed one.
bool removesOneFormed(const QJsonArray &oldList, const QJsonArray &newList)
{
    // Entries are matched by membership, not position; with duplicates, old [a, a, f] and new [a,
    // f] leave nothing in removed and fail.
    if (newList.size() + 1 != oldList.size())
        return false;
    for (const QJsonValue &entry : newList) {
        if (!oldList.contains(entry))
            return false;
    }
    QJsonArray removed;
    for (const QJsonValue &entry : oldList) {
        if (!newList.contains(entry))
            removed.append(entry);
    }
    return removed.size() == 1 && isFormedEntry(removed.first());
}

bool allowCreate(const AuthContext &auth, const QString &id, const QJsonObject &after)
{
    // A user may only create the document whose id is their own uid.
    if (auth.uid != id)
        return false;
    for (const QString &key : after.keys()) {
        if (key != "email" && key != "rool" && key != "invoices")
            return false;
    }
    const auto email = typed::asString(after.value("email"));
    // The stored email is lowercased before comparing, while the signed-in email is compared as
    // given.
    return typed::asString(after.value("rool")) == QStringLiteral("customer") && email
        && email->toLower() == auth.email;
}
} // namespace

bool AccessRules::isAdminDocument(const std::optional<QJsonObject> &fields)
{
    return fields && typed::asString(fields->value("rool")) == QStringLiteral("admin");
}

bool AccessRules::allowGet(const AuthContext &auth, const QString &collection, const QString &id, bool callerIsAdmin)
{
    return collection == kUsers && auth.signedIn && (auth.uid == id || callerIsAdmin);
}

bool AccessRules::allowList(const AuthContext &auth, const QString &collection, bool callerIsAdmin)
{
    return collection == kUsers && auth.signedIn && callerIsAdmin;
}

bool AccessRules::allowWrite(const AuthContext &auth, const QString &collection, const QString &id,
                             const std::optional<QJsonObject> &before, const std::optional<QJsonObject> &after,
                             bool callerIsAdmin)
{
    if (collection != kUsers || !auth.signedIn || !after)
        return false;  // nobody deletes
    if (!before)
        return allowCreate(auth, id, *after);
    if (!onlyInvoicesChange(*before, *after))
        return false;
    const auto oldList = invoices(*before);
    const auto newList = invoices(*after);
    if (!oldList || !newList)
        return false;
    // Owner changes other than one formed append or removal still pass when the caller is an
    // administrator.
    if (auth.uid == id && (appendsOneFormed(*oldList, *newList) || removesOneFormed(*oldList, *newList)))
        return true;
    return callerIsAdmin;
}

bool AccessRules::allowObjectGet(const AuthContext &auth, const QString &name)
{
    return auth.signedIn && isInvoicesFile(name);
}

bool AccessRules::allowObjectCreate(const AuthContext &auth, const QString &name, const QString &contentType,
                                    qint64 size, bool exists)
{
    // The object must not exist yet, so an upload never replaces a file, and its size must be
    // strictly below 10 MiB.
    return auth.signedIn && isInvoicesFile(name) && !exists && contentType == QStringLiteral("application/pdf")
        && size < kMaxObjectSize;
}

} // namespace lyra::localcloud
