// The access rules as one table of allowed and refused requests, run against
// the local cloud and against the vendor's database emulator loaded with
// deploy/firebase/firestore.rules, so the shipped rules file is proven too;
// and the precondition and paging answers compared the same way.
#include "cloud_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

using namespace lyra::localcloud;

namespace {
// Runs one table of access cases against two backends: the in-process local cloud, and the
// vendor's database emulator started with java and the rules file at LYRA_FIRESTORE_RULES. A
// second table checks preconditions and paging the same way on both. Each test function first
// copies that backend's actors into m_actors and resets the user documents through an operator
// path that skips the rules. perform or conform then sends the row's request as the named actor.
// The emulator half is skipped when the jar or java is missing.
const QString kEmulatorJar = QStringLiteral(
    "/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud-firestore-emulator.jar");
// Full resource name prefix of a user document, used in commit writes, which name their document
// rather than taking it from the URL.
const QString kName = QStringLiteral("projects/demo-lyra/databases/(default)/documents/users/");

// One signed-up identity on one backend; token is empty for "anon", which is never inserted in the
// maps.
struct Actor {
    QString uid;
    QString email;
    QByteArray token;
};

// An invoice entry with only a formed date; paid adds a paid date as third argument.
QJsonObject formed(const QString &url) { return fx::entry(url, "01.12.2026"); }
QJsonObject paid(const QString &url) { return fx::entry(url, "01.12.2026", "02.12.2026"); }

// The documents every row starts from.
QJsonObject docOf(const Actor &actor, const QString &role, const QJsonArray &invoices)
{
    // Every starting document has email and rool; invoices is added only when non-empty, so the
    // administrator's document has no invoices field.
    QJsonObject f{{"email", fx::str(actor.email)}, {"rool", fx::str(role)}};
    if (!invoices.isEmpty())
        f.insert("invoices", fx::list(invoices));
    return f;
}

// Builds a token for the emulator rows: a header with alg "none", claims naming project demo-lyra
// with the actor's uid and email, valid for an hour from now, and an empty signature after the
// final dot.
QByteArray unsignedToken(const Actor &actor)
{
    const auto part = [](const QJsonObject &o) {
        return QJsonDocument(o).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding
                                                                        | QByteArray::OmitTrailingEquals);
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Each part is compact JSON in unpadded base64url, joined with dots as a JWT.
    return part({{"alg", "none"}, {"typ", "JWT"}}) + '.'
        + part({{"iss", "https://securetoken.google.com/demo-lyra"}, {"aud", "demo-lyra"}, {"sub", actor.uid},
                {"user_id", actor.uid}, {"email", actor.email}, {"iat", now}, {"exp", now + 3600},
                {"auth_time", now},
                {"firebase", QJsonObject{{"sign_in_provider", "password"}, {"identities", QJsonObject{}}}}})
        + '.';
}

// Asks the system for a free local port and releases it when the probe is destroyed, so the
// emulator can bind it.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

class TestLocalCloudRules : public QObject {
    Q_OBJECT

private:
    // Who is who on one backend; "anon" has no token.
    QHash<QString, Actor> m_actors;

    // Local cloud started once for the whole class.
    std::unique_ptr<CloudFixture> m_cloud;
    // Real signed-up accounts on the local cloud, with tokens the local cloud issued.
    QHash<QString, Actor> m_cloudActors;

    std::unique_ptr<QProcess> m_emulator;
    HttpClient m_emulatorHttp;
    // Fixed "uid-" plus actor name, with the unsigned tokens from unsignedToken.
    QHash<QString, Actor> m_emulatorActors;
    // Reason shown when the emulator tests skip; empty when the emulator was started.
    QString m_emulatorMissing;

    // A starts with a formed invoice at index 0 and a paid one at index 1; B has one formed
    // invoice.
    QHash<QString, QJsonArray> startInvoices() const
    {
        return {{"A", {formed("https://files/a-formed"), paid("https://files/a-paid")}},
                {"B", {formed("https://files/b-formed")}}};
    }

    // Puts back the starting documents through the backend's operator path.
    void resetDocuments(const std::function<void(const QString &, const std::optional<QJsonObject> &)> &put)
    {
        // Runs once per data row, so no row sees changes made by an earlier one.
        const auto invoices = startInvoices();
        put(m_actors["A"].uid, docOf(m_actors["A"], "customer", invoices["A"]));
        put(m_actors["B"].uid, docOf(m_actors["B"], "customer", invoices["B"]));
        put(m_actors["admin"].uid, docOf(m_actors["admin"], "admin", {}));
        // nullopt removes the document: C has an account but no document, which the create rows
        // need, and "someone-new" is cleared for the create rows aimed at another user.
        put(m_actors["C"].uid, std::nullopt);
        put("someone-new", std::nullopt);
    }

    // Returns target's starting invoices with one change applied; an empty or unknown change
    // returns them unchanged. For A, remove-formed drops the formed entry at index 0 and leaves
    // only the paid one.
    QJsonArray invoicesFor(const QString &target, const QString &change) const
    {
        const QJsonArray start = startInvoices().value(target);
        QJsonArray list = start;
        // mark-paid below rebuilds entry 0 with its own url read back out of the stored value, so
        // only the dates differ.
        if (change == "append-formed")
            list.append(formed("https://files/new"));
        else if (change == "append-paid")
            list.append(paid("https://files/new"));
        else if (change == "mark-paid")
            list[0] = fx::entry(start[0].toObject().value("mapValue").toObject().value("fields").toObject()
                                    .value("url").toObject().value("stringValue").toString(),
                                "01.12.2026", "03.12.2026");
        else if (change == "remove-formed")
            list.removeAt(0);
        else if (change == "remove-paid")
            list.removeAt(1);
        else if (change == "remove-all")
            list = QJsonArray{};
        return list;
    }

    HttpResult perform(HttpClient &http, const QString &actorName, const QString &op, const QString &targetName,
                       const QString &change)
    {
        // Unknown names such as "anon" or "" yield an empty Actor, so anon requests carry an empty
        // token.
        const Actor actor = m_actors.value(actorName);
        const HeaderList auth = fx::bearer(actor.token);
        // Target "new" is a document id with no account; list rows pass "" and ignore the path.
        const QString targetId = targetName == "new" ? QStringLiteral("someone-new") : m_actors.value(targetName).uid;
        const Actor target = m_actors.value(targetName);
        const QString path = fx::kDocs + "/users/" + targetId;
        // Each op maps to one request form; any op not matched below is treated as
        // commit-invoices.
        if (op == "get")
            return http.send("GET", path, {}, auth);
        if (op == "list")
            return http.send("GET", fx::kDocs + "/users?pageSize=1024", {}, auth);
        if (op == "delete")
            return http.send("DELETE", path, {}, auth);
        // currentDocument.exists=false makes the write a create; it fails if the document is
        // already there.
        if (op == "create") {
            QJsonObject f{{"email", fx::str(actor.email)}, {"rool", fx::str("customer")}};
            // Each change alters one thing the create rules check: the role, the address, its
            // case, or an extra key.
            if (change == "admin-role")
                f["rool"] = fx::str("admin");
            else if (change == "foreign-email")
                f["email"] = fx::str(m_actors["A"].email);
            else if (change == "upper-case-email")
                f["email"] = fx::str(actor.email.toUpper());
            else if (change == "extra-key")
                f.insert("phone", fx::str("+7 900 000-00-00"));
            return http.patch(path + "?currentDocument.exists=false", fx::fields(f), auth);
        }
        // Tries to give the target the admin role through an update mask.
        if (op == "mask-rool")
            return http.patch(path + "?updateMask.fieldPaths=rool", fx::fields({{"rool", fx::str("admin")}}), auth);
        // Computed after the earlier returns, since it needs a target with starting invoices.
        const QJsonObject invoices{{"invoices", fx::list(invoicesFor(targetName, change))}};
        if (op == "mask-invoices")
            return http.patch(path + "?updateMask.fieldPaths=invoices", fx::fields(invoices), auth);
        if (op == "replace") {
            // Sends a whole document (email, rool and changed invoices) with no mask, replacing
            // what is stored.
            QJsonObject f = docOf(target, "customer", invoicesFor(targetName, change));
            return http.patch(path, fx::fields(f), auth);
        }
        // commit-invoices: the form clients use to carry an update-time precondition.
        const QJsonObject write{{"update", QJsonObject{{"name", kName + targetId}, {"fields", invoices}}},
                                {"updateMask", QJsonObject{{"fieldPaths", QJsonArray{"invoices"}}}},
                                {"currentDocument", QJsonObject{{"exists", true}}}};
        // One write in a commit, masked to invoices and requiring that the document exists.
        return http.post(fx::kDocs + ":commit", {{"writes", QJsonArray{write}}}, auth);
    }

    // Private rather than a slot, so QTest runs it only from the _data functions below; each row
    // names actor, op, target, change and whether the request must pass.
    void rulesTable()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("allowed");

        QTest::addRow("customer reads his own document") << "A" << "get" << "A" << "" << true;
        QTest::addRow("customer reads a foreign document") << "A" << "get" << "B" << "" << false;
        QTest::addRow("administrator reads a customer's document") << "admin" << "get" << "A" << "" << true;
        QTest::addRow("anonymous read") << "anon" << "get" << "A" << "" << false;
        // Listing requires the administrator's role.
        QTest::addRow("customer lists the accounts") << "A" << "list" << "" << "" << false;
        QTest::addRow("administrator lists the accounts") << "admin" << "list" << "" << "" << true;
        QTest::addRow("anonymous list") << "anon" << "list" << "" << "" << false;
        // C's own create passes with role customer and C's own address, even in other case, but
        // not with admin role, another's address or an extra key.
        QTest::addRow("sign-up creates a customer document") << "C" << "create" << "C" << "" << true;
        QTest::addRow("sign-up with the address in other case") << "C" << "create" << "C" << "upper-case-email" << true;
        QTest::addRow("sign-up creating an administrator") << "C" << "create" << "C" << "admin-role" << false;
        QTest::addRow("sign-up with another's address") << "C" << "create" << "C" << "foreign-email" << false;
        QTest::addRow("sign-up with an extra key") << "C" << "create" << "C" << "extra-key" << false;
        // Creating a document at an id that is not one's own uid is refused.
        QTest::addRow("creating another user's document") << "C" << "create" << "new" << "" << false;
        QTest::addRow("anonymous create") << "anon" << "create" << "new" << "" << false;
        // A customer may append a formed invoice in any of the three write forms, but may not add
        // or remove paid ones, empty the list or mark one paid.
        QTest::addRow("customer appends a formed invoice") << "A" << "mask-invoices" << "A" << "append-formed" << true;
        QTest::addRow("customer appends through a commit") << "A" << "commit-invoices" << "A" << "append-formed" << true;
        QTest::addRow("customer appends by replacing the document") << "A" << "replace" << "A" << "append-formed" << true;
        QTest::addRow("customer appends an invoice marked paid") << "A" << "mask-invoices" << "A" << "append-paid" << false;
        QTest::addRow("customer marks his invoice paid") << "A" << "mask-invoices" << "A" << "mark-paid" << false;
        QTest::addRow("customer sets his own role") << "A" << "mask-rool" << "A" << "" << false;
        QTest::addRow("customer withdraws a formed invoice") << "A" << "mask-invoices" << "A" << "remove-formed" << true;
        QTest::addRow("customer withdraws a paid invoice") << "A" << "mask-invoices" << "A" << "remove-paid" << false;
        QTest::addRow("customer withdraws every invoice") << "A" << "mask-invoices" << "A" << "remove-all" << false;
        // B acting on A's document.
        QTest::addRow("customer appends to a foreign document") << "B" << "mask-invoices" << "A" << "append-formed" << false;
        QTest::addRow("administrator marks an invoice paid") << "admin" << "mask-invoices" << "A" << "mark-paid" << true;
        // Even the administrator may not change a role, and nobody may delete a document through
        // the API.
        QTest::addRow("administrator changes a role") << "admin" << "mask-rool" << "A" << "" << false;
        QTest::addRow("customer deletes his document") << "A" << "delete" << "A" << "" << false;
        QTest::addRow("administrator deletes a document") << "admin" << "delete" << "A" << "" << false;
    }

    // Runs the current row against http; a refusal must be 403 with error status
    // PERMISSION_DENIED.
    void check(HttpClient &http)
    {
        QFETCH(QString, actor);
        QFETCH(QString, op);
        QFETCH(QString, target);
        QFETCH(QString, change);
        QFETCH(bool, allowed);
        const HttpResult r = perform(http, actor, op, target, change);
        if (allowed) {
            QVERIFY2(r.status == 200, r.body);
        } else {
            QVERIFY2(r.status == 403, r.body);
            QCOMPARE(r.errorStatus(), QString("PERMISSION_DENIED"));
        }
    }

    // Preconditions and paging, whose answers clients key on, on either backend.
    void conformanceTable()
    {
        // Each row expects an HTTP status and, when non-empty, an error status text.
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorStatus");
        // Customer A recreating his own existing document.
        QTest::addRow("exists=false on an existing document") << "exists-false" << 409 << "ALREADY_EXISTS";
        // The rules judge before the preconditions: an update of nothing is refused by them.
        QTest::addRow("exists=true on a missing document") << "exists-true-missing" << 403 << "PERMISSION_DENIED";
        // C may read his own id even with no document there, and gets 404 rather than a refusal.
        QTest::addRow("reading a missing own document") << "get-missing" << 404 << "NOT_FOUND";
        QTest::addRow("commit with the current update time") << "commit-current" << 200 << "";
        // A customer's stale append is no longer an append of what is stored: the rules refuse it.
        QTest::addRow("customer's commit with a stale update time") << "commit-stale" << 403 << "PERMISSION_DENIED";
        QTest::addRow("seconds and nanos, current") << "seconds-current" << 200 << "";
        QTest::addRow("customer's seconds and nanos, stale") << "seconds-stale" << 403 << "PERMISSION_DENIED";
        // The administrator's change passes the rules, so the precondition speaks.
        QTest::addRow("administrator's commit, current") << "admin-commit-current" << 200 << "";
        QTest::addRow("administrator's commit with a stale update time") << "admin-commit-stale" << 400 << "FAILED_PRECONDITION";
        QTest::addRow("administrator's seconds and nanos, stale") << "admin-seconds-stale" << 400 << "FAILED_PRECONDITION";
        // With the three stored documents, a page of one holds one and a next-page token.
        QTest::addRow("a page of one names the next page") << "page" << 200 << "";
    }

    // Runs one conformance row against http after the documents were reset.
    void conform(HttpClient &http)
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QString, errorStatus);
        const Actor a = m_actors["A"];
        const Actor c = m_actors["C"];
        const QString own = fx::kDocs + "/users/" + a.uid;
        const QJsonObject appended{{"invoices", fx::list(invoicesFor("A", "append-formed"))}};
        HttpResult r;
        // The op names pick the branch: exists and get cases first, then page, and all remaining
        // ops are update-time preconditions.
        if (op == "exists-false") {
            r = http.patch(own + "?currentDocument.exists=false", fx::fields(docOf(a, "customer", {})), fx::bearer(a.token));
        } else if (op == "exists-true-missing") {
            r = http.patch(fx::kDocs + "/users/" + c.uid + "?currentDocument.exists=true",
                           fx::fields(docOf(c, "customer", {})), fx::bearer(c.token));
        } else if (op == "get-missing") {
            r = http.send("GET", fx::kDocs + "/users/" + c.uid, {}, fx::bearer(c.token));
        } else if (op == "page") {
            r = http.send("GET", fx::kDocs + "/users?pageSize=1", {}, fx::bearer(m_actors["admin"].token));
            QCOMPARE(r.json.value("documents").toArray().size(), 1);
            QVERIFY(!r.json.value("nextPageToken").toString().isEmpty());
        } else {
            // Ops starting with "admin-" write as the administrator marking A's first invoice
            // paid; others write as A appending a formed invoice.
            const bool byAdmin = op.startsWith("admin-");
            const Actor writer = byAdmin ? m_actors["admin"] : a;
            const QJsonObject change = byAdmin ? QJsonObject{{"invoices", fx::list(invoicesFor("A", "mark-paid"))}} : appended;
            // The document's current updateTime, read with the writer's token, becomes the
            // precondition.
            const QString version = http.send("GET", own, {}, fx::bearer(writer.token)).json.value("updateTime").toString();
            const auto micros = DocumentsApi::parseTime(version);
            QVERIFY(micros.has_value());
            if (op.endsWith("stale")) {
                // Another change lands between the read and the write.
                QCOMPARE(http.patch(own + "?updateMask.fieldPaths=invoices", fx::fields(appended), fx::bearer(a.token)).status, 200);
            }
            // "commit" ops send the update time as a text in currentDocument; the other ops send
            // it as query parameters.
            if (op.contains("commit")) {
                const QJsonObject write{{"update", QJsonObject{{"name", kName + a.uid}, {"fields", change}}},
                                        {"updateMask", QJsonObject{{"fieldPaths", QJsonArray{"invoices"}}}},
                                        {"currentDocument", QJsonObject{{"updateTime", version}}}};
                r = http.post(fx::kDocs + ":commit", {{"writes", QJsonArray{write}}}, fx::bearer(writer.token));
            } else {
                // Splits the microseconds into whole seconds and nanoseconds; for example 5123456
                // µs gives seconds=5 and nanos=123456000.
                r = http.patch(own + QStringLiteral("?updateMask.fieldPaths=invoices&currentDocument.updateTime.seconds=%1"
                                                    "&currentDocument.updateTime.nanos=%2")
                                         .arg(*micros / 1000000).arg((*micros % 1000000) * 1000),
                               fx::fields(change), fx::bearer(writer.token));
            }
        }
        // The body is printed if the status differs.
        QVERIFY2(r.status == status, r.body);
        if (!errorStatus.isEmpty())
            QCOMPARE(r.errorStatus(), errorStatus);
    }

private slots:
    // Signs up A, B, admin and C on the local cloud; their emulator twins get fixed uids and
    // unsigned tokens.
    void initTestCase()
    {
        m_cloud = std::make_unique<CloudFixture>();
        for (const QString &name : QStringList{"A", "B", "admin", "C"}) {
            const QString email = name.toLower() + "@rules.lyra.local";
            const fx::Session s = fx::signUp(m_cloud->http, email);
            QVERIFY(!s.uid.isEmpty());
            m_cloudActors.insert(name, Actor{s.uid, email, s.idToken});
            m_emulatorActors.insert(name, Actor{"uid-" + name, email, {}});
        }
        // Tokens are built after the loop, from the finished actors.
        for (auto it = m_emulatorActors.begin(); it != m_emulatorActors.end(); ++it)
            it->token = unsignedToken(*it);

        // Without the jar or java only the local-cloud tests run; the emulator tests skip with
        // m_emulatorMissing.
        const QString java = QStandardPaths::findExecutable("java");
        if (!QFileInfo::exists(kEmulatorJar) || java.isEmpty()) {
            m_emulatorMissing = QStringLiteral("the vendor's database emulator is not installed (%1, java)").arg(kEmulatorJar);
            return;
        }
        const quint16 port = freePort();
        m_emulator = std::make_unique<QProcess>();
        // Merges stderr into stdout so readAll below shows everything if startup fails.
        m_emulator->setProcessChannelMode(QProcess::MergedChannels);
        m_emulator->start(java, {"-cp", kEmulatorJar, "com.google.cloud.datastore.emulator.firestore.CloudFirestore",
                                 "--host", "127.0.0.1", "--port", QString::number(port), "--rules",
                                 LYRA_FIRESTORE_RULES, "--project_id", "demo-lyra", "--single_project_mode", "true"});
        QVERIFY2(m_emulator->waitForStarted(10000), "java did not start");
        m_emulatorHttp.setBase(QStringLiteral("http://127.0.0.1:%1").arg(port));
        bool ready = false;
        // Polls the root address up to 120 times, each with a 1 second timeout and a 250 ms pause
        // after a miss, until the answer starts with "Ok".
        for (int i = 0; i < 120 && !ready; ++i) {
            ready = m_emulatorHttp.send("GET", "/", {}, {}, 1000).body.startsWith("Ok");
            if (!ready)
                QTest::qWait(250);
        }
        QVERIFY2(ready, m_emulator->readAll().constData());
    }

    // Kills the emulator, since it runs until stopped.
    void cleanupTestCase()
    {
        if (m_emulator) {
            m_emulator->kill();
            m_emulator->waitForFinished(5000);
        }
    }

    void localCloud_data() { rulesTable(); }
    // Runs the rules table on the local cloud, writing the starting documents directly through its
    // in-process API.
    void localCloud()
    {
        m_actors = m_cloudActors;
        resetDocuments([this](const QString &id, const std::optional<QJsonObject> &fields) {
            QVERIFY(m_cloud->server().cloud().writeDocument("users", id, fields));
        });
        check(m_cloud->http);
    }

    void vendorEmulator_data() { rulesTable(); }
    void vendorEmulator()
    {
        // Without the emulator every row skips with the reason found in initTestCase.
        if (!m_emulator)
            QSKIP(qPrintable("peer check skipped: " + m_emulatorMissing));
        m_actors = m_emulatorActors;
        // "Bearer owner" is the emulator's operator access, past the rules.
        resetDocuments([this](const QString &id, const std::optional<QJsonObject> &fields) {
            const QString path = fx::kDocs + "/users/" + id;
            const HttpResult r = fields ? m_emulatorHttp.patch(path, fx::fields(*fields), {{"Authorization", "Bearer owner"}})
                                        : m_emulatorHttp.send("DELETE", path, {}, {{"Authorization", "Bearer owner"}});
            QVERIFY2(r.status == 200, r.body);
        });
        check(m_emulatorHttp);
    }

    void localCloudConformance_data() { conformanceTable(); }
    // Conformance on the local cloud; documents are reset per row like the rules rows.
    void localCloudConformance()
    {
        m_actors = m_cloudActors;
        resetDocuments([this](const QString &id, const std::optional<QJsonObject> &fields) {
            QVERIFY(m_cloud->server().cloud().writeDocument("users", id, fields));
        });
        conform(m_cloud->http);
    }

    void vendorEmulatorConformance_data() { conformanceTable(); }
    void vendorEmulatorConformance()
    {
        // The emulator version resets documents through the owner access, as vendorEmulator does.
        if (!m_emulator)
            QSKIP(qPrintable("peer check skipped: " + m_emulatorMissing));
        m_actors = m_emulatorActors;
        resetDocuments([this](const QString &id, const std::optional<QJsonObject> &fields) {
            const QString path = fx::kDocs + "/users/" + id;
            const HttpResult r = fields ? m_emulatorHttp.patch(path, fx::fields(*fields), {{"Authorization", "Bearer owner"}})
                                        : m_emulatorHttp.send("DELETE", path, {}, {{"Authorization", "Bearer owner"}});
            QVERIFY2(r.status == 200, r.body);
        });
        conform(m_emulatorHttp);
    }
};

QTEST_GUILESS_MAIN(TestLocalCloudRules)
#include "test_localcloud_rules.moc"
