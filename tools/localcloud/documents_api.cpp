/*
 * Serves document reads and writes under v1/projects/<project>/databases/(default)/documents, for
 * paths made of a collection and an id. handle() routes each request to get, list, patch, delete
 * or a batched commit. The three write forms build Write records and pass them to apply(), which
 * checks each write against AccessRules using the state left by earlier writes in the same batch.
 * It then stores every changed document in one store transaction stamped with a single commit
 * time. Times are kept as microseconds and shown in RFC 3339 with six fraction digits.
 */
#include "documents_api.h"

#include "service_errors.h"
#include "typed_value.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace lyra::localcloud {

namespace {
// Every request-shape error uses HTTP 400 with the INVALID_ARGUMENT status.
HttpResponse invalidArgument(const QString &message)
{
    return errors::firestore(400, "INVALID_ARGUMENT", message);
}

// Returns the body's top-level object, or sets *error to the parser's message when the body is not
// valid JSON or is not an object.
std::optional<QJsonObject> parseBody(const QByteArray &body, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("Invalid JSON payload received. %1").arg(parseError.errorString());
        return std::nullopt;
    }
    return document.object();
}
} // namespace

DocumentsApi::DocumentsApi(CloudStore &store, const ServerOptions &options) : m_store(store), m_options(options)
{
}

// Splits microseconds into whole seconds and a six-digit fraction: 1500000 becomes
// "1970-01-01T00:00:01.500000Z".
QString DocumentsApi::formatTime(qint64 micros)
{
    const qint64 seconds = micros / 1000000;
    const qint64 fraction = micros % 1000000;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString("yyyy-MM-ddTHH:mm:ss")
        + QStringLiteral(".%1Z").arg(fraction, 6, 10, QLatin1Char('0'));
}

// Parses an RFC 3339 time, with an optional fraction of up to nine digits and a Z or ±hh:mm zone,
// into microseconds since the epoch. Digits past the sixth are dropped, not rounded.
std::optional<qint64> DocumentsApi::parseTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?([Zz]|([+-])(\d{2}):(\d{2}))$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Rejects out-of-range parts that the pattern lets through, such as month 13 or hour 25.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    qint64 seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    if (!m.captured(9).isEmpty()) {
        const qint64 offset = m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60;
        // An offset east of UTC is subtracted, so 12:00:00+02:00 becomes the same instant as
        // 10:00:00Z; a minus offset is added.
        seconds -= m.captured(9) == "+" ? offset : -offset;
    }
    // Pads the fraction to nine digits so it reads as nanoseconds: ".5" becomes 500000000 ns and
    // then 500000 µs; no fraction gives zero.
    const qint64 nanos = (m.captured(7) + QString(9 - m.captured(7).size(), '0')).toLongLong();
    return seconds * 1000000 + nanos / 1000;
}

QString DocumentsApi::documentName(const QString &collection, const QString &id) const
{
    // The database segment is always "(default)", the only database name handle() accepts.
    return QStringLiteral("projects/%1/databases/(default)/documents/%2/%3").arg(m_options.projectId, collection, id);
}

QJsonObject DocumentsApi::documentJson(const StoredDocument &document) const
{
    QJsonObject json{{"name", documentName(document.collection, document.id)},
                     {"createTime", formatTime(document.createUs)},
                     {"updateTime", formatTime(document.updateUs)}};
    // A document with no fields has no fields key at all.
    if (!document.fields.isEmpty())
        json.insert("fields", document.fields);
    return json;
}

// A signed-out caller is never admin. Otherwise the caller's own users/<uid> document, or its
// absence, is passed to AccessRules to decide.
bool DocumentsApi::callerIsAdmin(const AuthContext &auth)
{
    if (!auth.signedIn)
        return false;
    const auto own = m_store.document("users", auth.uid);
    return AccessRules::isAdminDocument(own ? std::optional<QJsonObject>(own->fields) : std::nullopt);
}

HttpResponse DocumentsApi::handle(const HttpRequest &request, const AuthContext &auth)
{
    const QStringList &s = request.segments;
    // Needs at least v1/projects/<project>/databases/<db>/<verb>. A wrong project or database name
    // gives a 404 that names both.
    if (s.size() < 6 || s[0] != "v1" || s[1] != "projects" || s[3] != "databases")
        return errors::notFound();
    if (s[2] != m_options.projectId || s[4] != "(default)")
        return errors::firestore(404, "NOT_FOUND", QStringLiteral("The database %1 does not exist for project %2.")
                                                       .arg(s[4], s[2]));
    // The batch endpoint is the sixth segment itself, documents:commit, with nothing after it.
    if (s[5] == "documents:commit" && s.size() == 6) {
        if (request.method != "POST")
            return errors::notFound();
        return commit(request, auth);
    }
    if (s[5] != "documents")
        return errors::notFound();
    const QStringList path = s.mid(6);
    if (path.size() == 1 && request.method == "GET")
        return list(request, path[0], auth);
    if (path.size() == 2) {
        if (request.method == "GET")
            return get(path[0], path[1], auth);
        if (request.method == "PATCH")
            return patch(request, path[0], path[1], auth);
        if (request.method == "DELETE")
            return remove(request, path[0], path[1], auth);
    }
    // Paths of zero parts or more than two get permission denied; a one- or two-part path with a
    // method not handled above gets 404.
    if (path.isEmpty() || path.size() > 2)
        return errors::permissionDenied();  // no rule opens other paths
    return errors::notFound();
}

HttpResponse DocumentsApi::get(const QString &collection, const QString &id, const AuthContext &auth)
{
    // The admin lookup runs only when the caller reads a document whose id is not its own uid,
    // because && stops before callerIsAdmin otherwise.
    if (!AccessRules::allowGet(auth, collection, id, auth.uid != id && callerIsAdmin(auth)))
        return errors::permissionDenied();
    const auto document = m_store.document(collection, id);
    if (!document) {
        return errors::firestore(404, "NOT_FOUND", QStringLiteral("Document \"%1\" not found.")
                                                       .arg(documentName(collection, id)));
    }
    return HttpResponse::json(200, documentJson(*document));
}

HttpResponse DocumentsApi::list(const HttpRequest &request, const QString &collection, const AuthContext &auth)
{
    // Listing always looks up the caller's admin role before asking the rules.
    if (!AccessRules::allowList(auth, collection, callerIsAdmin(auth)))
        return errors::permissionDenied();
    // -1 means no page size, so an absent, empty or zero pageSize returns the whole collection in
    // one reply.
    int pageSize = -1;
    if (const auto text = request.queryValue("pageSize"); text && !text->isEmpty()) {
        bool ok = false;
        pageSize = text->toInt(&ok);
        if (!ok || pageSize < 0)
            return invalidArgument(QStringLiteral("Invalid value at 'page_size' (TYPE_INT32), \"%1\"").arg(*text));
        if (pageSize == 0)
            pageSize = -1;
    }
    QString after;
    // Page tokens are "after:" followed by the last id of the previous page, in URL-safe base64.
    // Anything that does not decode to that shape is an invalid argument.
    if (const auto token = request.queryValue("pageToken"); token && !token->isEmpty()) {
        const auto decoded = QByteArray::fromBase64Encoding(token->toLatin1(), QByteArray::Base64UrlEncoding);
        if (!decoded || !decoded.decoded.startsWith("after:"))
            return invalidArgument("Invalid page token.");
        after = QString::fromUtf8(decoded.decoded.mid(6));
    }
    // Fetches one extra document to learn whether another page exists. With pageSize 2 and three
    // documents left, three come back, the list is cut to two, and a token naming the second id is
    // returned.
    QList<StoredDocument> page = m_store.documents(collection, after, pageSize < 0 ? -1 : pageSize + 1);
    QJsonObject reply;
    if (pageSize >= 0 && page.size() > pageSize) {
        page.resize(pageSize);
        reply.insert("nextPageToken", QString::fromLatin1(("after:" + page.last().id.toUtf8())
                                                              .toBase64(QByteArray::Base64UrlEncoding)));
    }
    // An empty page returns an empty object with no documents key.
    if (!page.isEmpty()) {
        QJsonArray documents;
        for (const StoredDocument &document : page)
            documents.append(documentJson(document));
        reply.insert("documents", documents);
    }
    return HttpResponse::json(200, reply);
}

std::optional<HttpResponse> DocumentsApi::readPrecondition(const HttpRequest &request,
                                                           Precondition *precondition) const
{
    // Only the exact texts "true" and "false" are accepted.
    if (const auto exists = request.queryValue("currentDocument.exists")) {
        if (*exists != "true" && *exists != "false")
            return invalidArgument(QStringLiteral("Invalid value at 'current_document.exists' (TYPE_BOOL), \"%1\"")
                                       .arg(*exists));
        precondition->exists = *exists == "true";
    }
    if (const auto time = request.queryValue("currentDocument.updateTime")) {
        const auto micros = parseTime(*time);
        if (!micros)
            return invalidArgument(QStringLiteral("Invalid value at 'current_document.update_time' "
                                                  "(type.googleapis.com/google.protobuf.Timestamp), \"%1\"")
                                       .arg(*time));
        precondition->updateUs = *micros;
    }
    // The seconds/nanos form is read after the text form, so it overrides the text form when both
    // are given: seconds 10 and nanos 1500 give 10000001 µs.
    const auto seconds = request.queryValue("currentDocument.updateTime.seconds");
    const auto nanos = request.queryValue("currentDocument.updateTime.nanos");
    if (seconds || nanos) {
        bool okSeconds = true;
        bool okNanos = true;
        const qint64 s = seconds ? seconds->toLongLong(&okSeconds) : 0;
        const qint64 n = nanos ? nanos->toLongLong(&okNanos) : 0;
        if (!okSeconds || !okNanos || n < 0 || n > 999999999)
            return invalidArgument("Invalid value at 'current_document.update_time'.");
        precondition->updateUs = s * 1000000 + n / 1000;
    }
    return std::nullopt;
}

HttpResponse DocumentsApi::patch(const HttpRequest &request, const QString &collection, const QString &id,
                                 const AuthContext &auth)
{
    QString error;
    const auto body = parseBody(request.body, &error);
    if (!body)
        return invalidArgument(error);
    const auto fields = typed::normalizeFields(body->value("fields"), &error);
    if (!fields)
        return invalidArgument(error);
    Write write{collection, id, *fields, std::nullopt, {}};
    // A mask is set only when the query names updateMask.fieldPaths; without one, the write
    // replaces all of the document's fields.
    if (request.hasQuery("updateMask.fieldPaths"))
        write.mask = request.queryValues("updateMask.fieldPaths");
    if (auto refused = readPrecondition(request, &write.precondition))
        return *refused;
    QList<StoredDocument> written;
    qint64 commitUs = 0;
    HttpResponse result = apply({write}, auth, &written, &commitUs);
    if (result.status != 200)
        return result;
    // A successful patch stores exactly one document, so the first written entry is that document
    // with its new times.
    return HttpResponse::json(200, documentJson(written.first()));
}

HttpResponse DocumentsApi::remove(const HttpRequest &request, const QString &collection, const QString &id,
                                  const AuthContext &auth)
{
    // Having no fields marks this write as a delete in apply().
    Write write{collection, id, std::nullopt, std::nullopt, {}};
    if (auto refused = readPrecondition(request, &write.precondition))
        return *refused;
    QList<StoredDocument> written;
    qint64 commitUs = 0;
    HttpResponse result = apply({write}, auth, &written, &commitUs);
    if (result.status != 200)
        return result;
    return HttpResponse::json(200, QJsonObject{});
}

HttpResponse DocumentsApi::commit(const HttpRequest &request, const AuthContext &auth)
{
    QString error;
    const auto body = parseBody(request.body, &error);
    if (!body)
        return invalidArgument(error);
    const QJsonValue writesValue = body->value("writes");
    if (!writesValue.isUndefined() && !writesValue.isArray())
        return invalidArgument("Invalid value at 'writes': expected a list.");
    const QString prefix = QStringLiteral("projects/%1/databases/(default)/documents/").arg(m_options.projectId);
    QList<Write> writes;
    // An absent writes member reads as an empty array, so the commit stores nothing but still
    // receives a commit time.
    for (const QJsonValue &value : writesValue.toArray()) {
        const QJsonObject w = value.toObject();
        Write write;
        QString name;
        if (w.contains("update")) {
            const QJsonObject update = w.value("update").toObject();
            name = update.value("name").toString();
            const auto fields = typed::normalizeFields(update.value("fields"), &error);
            if (!fields)
                return invalidArgument(error);
            write.fields = *fields;
            if (w.contains("updateMask")) {
                QStringList mask;
                for (const QJsonValue &path : w.value("updateMask").toObject().value("fieldPaths").toArray())
                    mask.append(path.toString());
                write.mask = mask;
            }
        } else if (w.contains("delete")) {
            name = w.value("delete").toString();
        } else {
            return invalidArgument("A write must name an update or a delete.");
        }
        // Transforms are refused for the whole batch before any write is applied.
        if (w.contains("updateTransforms") || w.contains("transform"))
            return invalidArgument("Field transforms are not supported.");
        if (!name.startsWith(prefix))
            return invalidArgument(QStringLiteral("Invalid resource name: \"%1\".").arg(name));
        const QStringList path = name.mid(prefix.size()).split('/');
        if (path.size() != 2 || path[0].isEmpty() || path[1].isEmpty()) {
            // An even part count with no empty part names a nested document, such as
            // users/u1/notes/n1, which gets permission denied. An odd count or an empty part, as
            // in "users" or "users//u1", is an invalid name.
            if (path.size() % 2 == 0 && !path.contains(QString()))
                return errors::permissionDenied();
            return invalidArgument(QStringLiteral("Invalid resource name: \"%1\".").arg(name));
        }
        write.collection = path[0];
        write.id = path[1];
        const QJsonObject current = w.value("currentDocument").toObject();
        // exists is taken as given, true or false. In a commit, updateTime accepts only the RFC
        // 3339 text form.
        if (current.contains("exists"))
            write.precondition.exists = current.value("exists").toBool();
        if (current.contains("updateTime")) {
            const auto micros = parseTime(current.value("updateTime").toString());
            if (!micros)
                return invalidArgument("Invalid value at 'current_document.update_time'.");
            write.precondition.updateUs = *micros;
        }
        writes.append(write);
    }
    QList<StoredDocument> written;
    qint64 commitUs = 0;
    HttpResponse result = apply(writes, auth, &written, &commitUs);
    if (result.status != 200)
        return result;
    QJsonArray results;
    // Every write reports the same update time, the batch's single commit time.
    for (qsizetype i = 0; i < writes.size(); ++i)
        results.append(QJsonObject{{"updateTime", formatTime(commitUs)}});
    QJsonObject reply{{"commitTime", formatTime(commitUs)}};
    if (!results.isEmpty())
        reply.insert("writeResults", results);
    return HttpResponse::json(200, reply);
}

// Checks every write before touching the store, so one refused write leaves nothing stored. Writes
// to the same document are chained: the second sees the fields the first would leave, and the
// document is stored once, in its final state.
HttpResponse DocumentsApi::apply(const QList<Write> &writes, const AuthContext &auth,
                                 QList<StoredDocument> *written, qint64 *commitUs)
{
    struct Slot {
        std::optional<StoredDocument> document;
        bool changed = false;
    };
    // Keyed by collection/id. `order` keeps first-seen order, so documents are stored in the order
    // the batch first named them.
    QHash<QString, Slot> state;
    QStringList order;
    // Filled on first need and reused for the rest of the batch, so the caller's users document is
    // read at most once.
    std::optional<bool> admin;
    qint64 latestBefore = 0;
    for (const Write &write : writes) {
        const QString key = write.collection + '/' + write.id;
        if (!state.contains(key)) {
            state.insert(key, Slot{m_store.document(write.collection, write.id), false});
            order.append(key);
        }
        Slot &slot = state[key];
        const QString name = documentName(write.collection, write.id);
        const std::optional<StoredDocument> &before = slot.document;
        std::optional<QJsonObject> after;
        if (write.fields) {
            if (write.mask) {
                // Fields named in the mask take their values from the write, and every other
                // stored field is kept.
                QJsonObject merged = before ? before->fields : QJsonObject{};
                for (const QString &path : *write.mask) {
                    const QStringList names = typed::splitFieldPath(path);
                    if (names.isEmpty())
                        return invalidArgument(QStringLiteral("Invalid field path: %1").arg(path));
                    typed::setValueAt(merged, names, typed::valueAt(*write.fields, names));
                }
                after = merged;
            } else {
                after = *write.fields;
            }
        }
        // As the hosted service does, the rules judge the write before the preconditions
        // do, and the precondition names the kind of write: exists=false a create,
        // exists=true or an update time an update. So a write based on a stale read is
        // refused by the rules whenever it is no longer an allowed change of what is stored.
        const bool isCreate = write.precondition.exists == false
            || (!write.precondition.exists && !write.precondition.updateUs && !before);
        bool allowed = false;
        // With no stored document, only a create goes to the rules; any other write leaves allowed
        // false and is refused as permission denied.
        if (isCreate || before) {
            const auto ruleBefore = isCreate ? std::nullopt : std::optional<QJsonObject>(before->fields);
            // The role is looked up only when the owner's rules alone do not allow the write.
            allowed = AccessRules::allowWrite(auth, write.collection, write.id, ruleBefore, after, false);
            if (!allowed) {
                if (!admin)
                    admin = callerIsAdmin(auth);
                allowed = *admin && AccessRules::allowWrite(auth, write.collection, write.id, ruleBefore, after, true);
            }
        }
        if (!allowed)
            return errors::permissionDenied();
        if (write.precondition.exists == true && !before)
            return errors::firestore(404, "NOT_FOUND", QStringLiteral("No document to update: %1").arg(name));
        if (write.precondition.exists == false && before)
            return errors::firestore(409, "ALREADY_EXISTS", QStringLiteral("Document already exists: %1").arg(name));
        if (write.precondition.updateUs) {
            if (!before)
                return errors::firestore(404, "NOT_FOUND", QStringLiteral("No document to update: %1").arg(name));
            // Compared in microseconds but reported in nanoseconds: a stored 1500000 µs shows as
            // 1500000000.
            if (before->updateUs != *write.precondition.updateUs) {
                return errors::firestore(400, "FAILED_PRECONDITION",
                                         QStringLiteral("the stored version (%1) does not match the required "
                                                        "base version (%2)")
                                             .arg(before->updateUs * 1000)
                                             .arg(*write.precondition.updateUs * 1000));
            }
        }
        // The commit time must come after every update time the batch depends on, so stored times
        // keep rising.
        if (before)
            latestBefore = std::max(latestBefore, before->updateUs);
        if (after) {
            StoredDocument next;
            next.collection = write.collection;
            next.id = write.id;
            next.fields = *after;
            // A document that already existed keeps its creation time. Zero marks a new document,
            // and it gets the commit time below.
            next.createUs = before ? before->createUs : 0;
            slot.document = next;
        } else {
            slot.document.reset();
        }
        slot.changed = true;
    }
    *commitUs = m_store.nextTimestampUs(latestBefore);
    // A failure to start the transaction is reported as busy, before anything is written.
    if (!m_store.begin())
        return errors::firestore(503, "UNAVAILABLE", "The database is busy.");
    for (const QString &key : order) {
        Slot &slot = state[key];
        if (!slot.changed)
            continue;
        bool ok = false;
        if (slot.document) {
            if (slot.document->createUs == 0)
                slot.document->createUs = *commitUs;
            slot.document->updateUs = *commitUs;
            ok = m_store.putDocument(*slot.document);
            // Each stored document is appended in order with its final times, and patch() reads it
            // back from here.
            written->append(*slot.document);
        } else {
            // Collection and id contain no slash, since both came from segments split on '/', so
            // the first slash separates them.
            const int slash = key.indexOf('/');
            ok = m_store.deleteDocument(key.left(slash), key.mid(slash + 1));
        }
        // Any failed put or delete rolls back the whole batch.
        if (!ok) {
            m_store.rollback();
            return errors::firestore(500, "INTERNAL", "The document could not be stored.");
        }
    }
    if (!m_store.commit()) {
        m_store.rollback();
        return errors::firestore(500, "INTERNAL", "The document could not be stored.");
    }
    return HttpResponse::json(200, QJsonObject{});
}

// Sets one string field on a document, creating the document if absent, without asking the rules.
// The new update time is later than the previous one, and a new document also takes it as its
// creation time.
bool DocumentsApi::setField(const QString &collection, const QString &id, const QString &key, const QString &value)
{
    auto document = m_store.document(collection, id);
    StoredDocument next = document.value_or(StoredDocument{collection, id, {}, 0, 0});
    next.fields.insert(key, QJsonObject{{"stringValue", value}});
    next.updateUs = m_store.nextTimestampUs(next.updateUs);
    if (next.createUs == 0)
        next.createUs = next.updateUs;
    return m_store.putDocument(next);
}

} // namespace lyra::localcloud
