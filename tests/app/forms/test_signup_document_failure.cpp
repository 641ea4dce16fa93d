// Sign-up whose account document cannot be written: the form says so in red
// instead of going on as if all were well.

#include "app_services.h"
#include "cloud/auth_client.h"
#include "screens/signup_screen.h"

#include "coro_test.h"
#include "local_cloud.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace lyra;

// This test runs alone with its own cloud and services, so the document database can be pointed
// elsewhere without affecting other tests.
class SignUpDocumentFailureTest : public QObject {
    Q_OBJECT

private slots:
    void documentWriteFailureIsShown()
    {
        // Test mode is enabled before the services exist, so they never use the user's real
        // locations.
        QStandardPaths::setTestModeEnabled(true);
        testing::LocalCloud cloud;
        QString error;
        // The cloud starts without "--seed". The test creates the only account it needs.
        QVERIFY2(cloud.start({}, &error), qPrintable(error));
        Settings settings = Settings::defaults();
        settings.setBackend(cloud.url());
        // Accounts answer; the document database does not.
        settings.firestoreUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(testing::freeLoopbackPort()));
        AppServices services(settings);
        services.createAccountClient();
        services.createDatabaseClient();

        SignUpScreenState form;
        QSignalSpy messages(&form, &SignUpScreenState::message);
        QSignalSpy done(&form, &SignUpScreenState::done);
        form.setEmail(QStringLiteral("orphan@lyra.local"));
        form.setPassword(QStringLiteral("secret1"));
        form.setRepeatPassword(QStringLiteral("secret1"));
        runTask(form.signUpTask());

        // The form must not emit done and must show exactly one message, an error with the fixed
        // text, and then clear busy.
        QCOMPARE(done.count(), 0);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().at(0).toString(),
                 QStringLiteral("Аккаунт создан, но его данные не сохранены. Обратитесь в поддержку."));
        QCOMPARE(messages.first().at(1).toBool(), true);
        QVERIFY(!form.busy());
    }
};

QTEST_GUILESS_MAIN(SignUpDocumentFailureTest)
#include "test_signup_document_failure.moc"
