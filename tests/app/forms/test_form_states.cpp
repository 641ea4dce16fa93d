// The account forms' state classes: when fields are checked, what each
// action sends and which message it shows, against a local cloud.

#include "app_services.h"
#include "cloud/account_documents.h"
#include "cloud/auth_client.h"
#include "screens/auth.h"
#include "screens/login_screen.h"
#include "screens/reset_password_screen.h"
#include "screens/signup_screen.h"

#include "coro_test.h"
#include "local_cloud.h"
#include "log_capture.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace lyra;

namespace {
// These texts must match what the forms emit word for word, because rows compare against them with
// QCOMPARE.
const QString kWrong = QStringLiteral("Неправильный email или пароль. Повторите попытку");
const QString kUnknown = QStringLiteral("Неизвестная ошибка! Попробуйте еще раз или обратитесь в поддержку.");
const QString kShort = QStringLiteral("Минимум 6 символов");
const QString kBadEmail = QStringLiteral("Введите правильный Email");

// The first message() a state emitted: {text, isError}.
std::pair<QString, bool> firstMessage(const QSignalSpy &spy)
{
    // An empty spy yields an empty text with false, so a comparison fails cleanly instead of
    // calling first() on nothing.
    if (spy.isEmpty())
        return {};
    // Argument 0 of the message signal is the text and argument 1 is the error flag.
    return {spy.first().at(0).toString(), spy.first().at(1).toBool()};
}
} // namespace

// The slots run in declaration order. actionsWithoutServices must run before startCloud creates
// m_services, and every later slot uses the services and the cloud that startCloud sets up.
class FormStatesTest : public QObject {
    Q_OBJECT

private:
    testing::LocalCloud m_cloud;
    std::unique_ptr<AppServices> m_services;

private slots:
    void initTestCase()
    {
        // Test mode redirects QStandardPaths to test locations, so the services created later do
        // not write into the user's real data.
        QStandardPaths::setTestModeEnabled(true);
    }

    // Before start-up has made any client, the forms still answer.
    void actionsWithoutServices()
    {
        // This holds only because no earlier slot has created AppServices.
        QVERIFY(!AppServices::instance());
        LoginScreenState login;
        QSignalSpy loginMessages(&login, &LoginScreenState::message);
        login.setEmail(QStringLiteral("user@example.com"));
        login.setPassword(QStringLiteral("secret1"));
        runTask(login.loginTask());
        // With no services the login cannot reach any client, yet it still ends with the
        // unknown-error text shown as an error and busy cleared.
        QCOMPARE(firstMessage(loginMessages), std::make_pair(kUnknown, true));
        QVERIFY(!login.busy());

        SignUpScreenState signUp;
        QSignalSpy signUpMessages(&signUp, &SignUpScreenState::message);
        signUp.setEmail(QStringLiteral("user@example.com"));
        signUp.setPassword(QStringLiteral("secret1"));
        signUp.setRepeatPassword(QStringLiteral("secret1"));
        runTask(signUp.signUpTask());
        QCOMPARE(firstMessage(signUpMessages), std::make_pair(kUnknown, true));
    }

    void startCloud()
    {
        QString error;
        QVERIFY2(m_cloud.start({QStringLiteral("--seed")}, &error), qPrintable(error));
        Settings settings = Settings::defaults();
        // Only the backend address changes. Everything else keeps the defaults.
        settings.setBackend(m_cloud.url());
        m_services = std::make_unique<AppServices>(settings);
        m_services->createAccountClient();
        m_services->createDatabaseClient();
        // The forms find the services through AppServices::instance(), which must now be this
        // object.
        QCOMPARE(AppServices::instance(), m_services.get());
    }

    // The e-mail is checked on submit only; the password on every change once
    // edited, and on submit.
    void validationTiming()
    {
        LoginScreenState form;
        QVERIFY(form.passwordHidden());
        // A wrong address set by typing leaves emailError empty until validate().
        form.setEmail(QStringLiteral("not an address"));
        QCOMPARE(form.emailError(), QString());
        form.setPassword(QStringLiteral("12345"));
        QCOMPARE(form.passwordError(), kShort);
        form.setPassword(QStringLiteral("123456"));
        QCOMPARE(form.passwordError(), QString());
        // Once the password has been edited, clearing it still counts as a change and shows the
        // short-password text.
        form.setPassword(QString());
        QCOMPARE(form.passwordError(), kShort);

        QSignalSpy messages(&form, &LoginScreenState::message);
        // validate() reports failures through the field errors and emits no message signal, as the
        // count check below confirms.
        QVERIFY(!form.validate());
        QCOMPARE(form.emailError(), kBadEmail);
        // A corrected address keeps its message until the next submit.
        form.setEmail(QStringLiteral("user@example.com"));
        QCOMPARE(form.emailError(), kBadEmail);
        form.setPassword(QStringLiteral("123456"));
        // A successful validate() recomputes the e-mail error and clears the message that was kept
        // above.
        QVERIFY(form.validate());
        QCOMPARE(form.emailError(), QString());
        QCOMPARE(messages.count(), 0);

        // An untouched password field stays quiet until submit.
        SignUpScreenState signUp;
        // Editing the password does not mark the repeat field as touched, so the repeat field
        // stays quiet.
        signUp.setPassword(QStringLiteral("12"));
        QCOMPARE(signUp.passwordError(), kShort);
        QCOMPARE(signUp.repeatPasswordError(), QString());
        QVERIFY(!signUp.validate());
        // Submit checks the untouched repeat field as well, and an empty repeat fails the length
        // rule.
        QCOMPARE(signUp.repeatPasswordError(), kShort);
        QCOMPARE(signUp.emailError(), kBadEmail);
        // A password field starts hidden, as checked on the login form, and one toggle shows it.
        signUp.togglePasswordHidden();
        QVERIFY(!signUp.passwordHidden());
    }

    void signInOutcomes_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expectedMessage");
        QTest::addRow("wrong password") << "customer@lyra.local" << "wrong-password" << kWrong;
        QTest::addRow("no such account") << "nobody@lyra.local" << "whatever1" << kWrong;
        // Leading blanks in the address are not trimmed, so this row is rejected before anything
        // is sent.
        QTest::addRow("leading blank in the address") << "  customer@lyra.local" << " customer123 " << kBadEmail;
        // The blanks around the password are dropped before sending, so this signs in with
        // customer123, the same password used in authAnnouncesTheSwitch.
        QTest::addRow("right, password with blanks") << "customer@lyra.local" << " customer123 " << QString();
    }
    void signInOutcomes()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, expectedMessage);
        // Each row starts signed out, because an earlier row may have left an account signed in.
        m_services->auth()->signOut();

        LoginScreenState form;
        QSignalSpy messages(&form, &LoginScreenState::message);
        QSignalSpy signedIn(&form, &LoginScreenState::signedIn);
        LogCapture log;
        form.setEmail(email);
        form.setPassword(password);
        runTask(form.loginTask());

        // The expected message selects the path. kBadEmail means local rejection, an empty message
        // means success, and any other text means the cloud refused.
        if (expectedMessage == kBadEmail) {
            // Leading blanks fail the address check before anything is sent.
            QCOMPARE(form.emailError(), kBadEmail);
            QCOMPARE(messages.count(), 0);
            QVERIFY(!m_services->signedIn());
        } else if (expectedMessage.isEmpty()) {
            QCOMPARE(signedIn.count(), 1);
            QCOMPARE(messages.count(), 0);
            QVERIFY(m_services->signedIn());
            QCOMPARE(m_services->userEmail(), QStringLiteral("customer@lyra.local"));
        } else {
            QCOMPARE(firstMessage(messages), std::make_pair(expectedMessage, true));
            QCOMPARE(signedIn.count(), 0);
            QVERIFY(!m_services->signedIn());
            // The refusal's own text reaches the debug log.
            QVERIFY2(!log.lines().isEmpty() && log.lines().last().startsWith(QStringLiteral("AuthException: ")),
                     qPrintable(log.lines().join(u'|')));
            QCOMPARE(form.email(), email); // the form keeps its texts
        }
    }

    // A sign-in through the account view switches the shell to that account;
    // the sign-in screen leaves that to its navigation.
    void authAnnouncesTheSwitch()
    {
        // accountSwitched is counted across both sign-ins. The second one, through the sign-in
        // screen, must leave the count at 1.
        m_services->auth()->signOut();
        QSignalSpy switched(m_services.get(), &AppServices::accountSwitched);
        QSignalSpy admin(m_services.get(), &AppServices::isAdminChanged);

        AuthState auth;
        auth.setEmail(QStringLiteral("admin@lyra.local"));
        auth.setPassword(QStringLiteral("admin123"));
        runTask(auth.loginTask());
        QCOMPARE(switched.count(), 1);
        // isAdmin is polled rather than read at once, because it changes through isAdminChanged
        // after the sign-in has returned.
        QTRY_VERIFY(m_services->isAdmin());

        LoginScreenState login;
        login.setEmail(QStringLiteral("customer@lyra.local"));
        login.setPassword(QStringLiteral("customer123"));
        runTask(login.loginTask());
        QCOMPARE(switched.count(), 1);
        // The admin flag still follows the new account even though no switch is announced.
        QTRY_VERIFY(!m_services->isAdmin());
    }

    void signUpPasswordsCompareAsTyped()
    {
        m_services->auth()->signOut();
        SignUpScreenState form;
        QSignalSpy messages(&form, &SignUpScreenState::message);
        QSignalSpy done(&form, &SignUpScreenState::done);
        form.setEmail(QStringLiteral("blank@lyra.local"));
        // The fields differ only by a trailing blank, and the mismatch message shows that the
        // comparison runs before any trimming.
        form.setPassword(QStringLiteral("secret1 "));
        form.setRepeatPassword(QStringLiteral("secret1"));
        runTask(form.signUpTask());
        QCOMPARE(firstMessage(messages), std::make_pair(QStringLiteral("Пароли должны совпадать"), true));
        QCOMPARE(done.count(), 0);
        QVERIFY(!m_services->signedIn());
    }

    // Both fields with the same trailing blank: the account gets the password
    // without it, and its document is written before the form is done.
    void signUpCreatesAccountAndDocument()
    {
        m_services->auth()->signOut();
        SignUpScreenState form;
        QSignalSpy messages(&form, &SignUpScreenState::message);
        QSignalSpy done(&form, &SignUpScreenState::done);
        LogCapture log;
        form.setEmail(QStringLiteral("new.user@lyra.local"));
        form.setPassword(QStringLiteral("secret1 "));
        // The fields are equal as typed. The account is then created with the trimmed password
        // "secret1", which the sign-in below proves.
        form.setRepeatPassword(QStringLiteral("secret1 "));
        runTask(form.signUpTask());
        QCOMPARE(messages.count(), 0);
        QCOMPARE(done.count(), 1);
        // The log must name the new address and the role written into its document.
        QVERIFY(log.contains(QStringLiteral("new.user@lyra.local")));
        QVERIFY(log.contains(QStringLiteral("customer")));

        const QString uid = m_services->auth()->currentUser().uid;
        // The account document exists under the new uid with the customer role.
        QCOMPARE(runTask(m_services->accounts()->role(uid)), QStringLiteral("customer"));

        m_services->auth()->signOut();
        runTask(m_services->auth()->signIn(QStringLiteral("new.user@lyra.local"), QStringLiteral("secret1")));
        QVERIFY(m_services->signedIn());

        // The same address again.
        m_services->auth()->signOut();
        SignUpScreenState again;
        QSignalSpy againMessages(&again, &SignUpScreenState::message);
        again.setEmail(QStringLiteral("new.user@lyra.local"));
        again.setPassword(QStringLiteral("secret2"));
        again.setRepeatPassword(QStringLiteral("secret2"));
        // A second sign-up with the same address gets the cloud's EMAIL_EXISTS refusal, shown as
        // the sign-up message for that code.
        runTask(again.signUpTask());
        QCOMPARE(firstMessage(againMessages),
                 std::make_pair(QStringLiteral("Такой Email уже используется, повторите попытку с использованием "
                                               "другого Email"),
                                true));
    }

    void resetPassword_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expectedMessage");
        QTest::addColumn<bool>("isError");
        QTest::addRow("known") << "customer@lyra.local" << "Сброс пароля осуществен. Проверьте почту" << false;
        QTest::addRow("unknown") << "nobody@lyra.local" << "Такой email незарегистрирован!" << true;
        // A trailing blank fails the address check, so no request is made. The empty expectation
        // routes this row to the early return.
        QTest::addRow("trailing blank") << "customer@lyra.local " << QString() << false;
    }
    void resetPassword()
    {
        QFETCH(QString, email);
        QFETCH(QString, expectedMessage);
        QFETCH(bool, isError);
        ResetPasswordScreenState form;
        QSignalSpy messages(&form, &ResetPasswordScreenState::message);
        QSignalSpy done(&form, &ResetPasswordScreenState::done);
        form.setEmail(email);
        runTask(form.resetPasswordTask());
        if (expectedMessage.isEmpty()) {
            QCOMPARE(form.emailError(), kBadEmail);
            QCOMPARE(messages.count(), 0);
            return;
        }
        QCOMPARE(firstMessage(messages), std::make_pair(expectedMessage, isError));
        // done is emitted only for the success message and never together with an error.
        QCOMPARE(done.count(), isError ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(FormStatesTest)
#include "test_form_states.moc"
