// The account forms' rules: the e-mail parser, the password rule and the
// message each failure shows.

#include "forms/email_validator.h"
#include "forms/form_rules.h"

#include <QTest>

using namespace lyra;

// Each *_data slot fills a table, and QTest runs the slot of the same name once per row. The
// column names must match the QFETCH names exactly.
class FormRulesTest : public QObject {
    Q_OBJECT

private slots:
    void email_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");

        // The rows up to "label of 63" must be accepted and the rows after must be rejected. The
        // boundary rows come in pairs, for example 64 against 65 and 63 against 64.
        QTest::addRow("plain") << "user@example.com" << true;
        QTest::addRow("dotted local part and subdomain") << "first.last@mail.example.ru" << true;
        QTest::addRow("every special of an atom") << "!#$%&'*+-/=?^_`{|}~@example.com" << true;
        QTest::addRow("non-ASCII local part and domain") << "пользователь@пример.рф" << true;
        // After C++ unescaping, the local part is a quoted string that contains blanks and two
        // backslash-escaped quotes.
        QTest::addRow("quoted local part with blank and escape") << "\"john \\\"j\\\" doe\"@example.com" << true;
        QTest::addRow("quoted local part holding @") << "\"a@b\"@example.com" << true;
        QTest::addRow("IPv4 literal") << "user@[192.168.0.1]" << true;
        QTest::addRow("IPv6 literal") << "user@[IPv6:2001:db8::1]" << true;
        // The "ipv6:" prefix matches without regard to case, because rows 116 and 117 differ only
        // in case and both pass.
        QTest::addRow("IPv6 literal full") << "user@[ipv6:1:2:3:4:5:6:7:8]" << true;
        // The prefix's colon is followed by the "::" gap and then a dotted IPv4 tail in place of
        // the last two groups.
        QTest::addRow("IPv6 literal with IPv4 tail") << "user@[ipv6:::ffff:10.0.0.1]" << true;
        QTest::addRow("hyphen inside a label") << "a@my-host.example.com" << true;
        QTest::addRow("digit last in an inner label") << "a@host1.example.com" << true;
        QTest::addRow("local part of 64") << QString(64, u'a') + "@example.com" << true;
        QTest::addRow("label of 63") << "a@" + QString(63, u'b') + ".com" << true;

        QTest::addRow("empty") << "" << false;
        QTest::addRow("no @") << "user.example.com" << false;
        QTest::addRow("empty local part") << "@example.com" << false;
        QTest::addRow("empty domain") << "user@" << false;
        QTest::addRow("domain without a dot") << "user@localhost" << false;
        QTest::addRow("leading blank") << " user@example.com" << false;
        QTest::addRow("trailing blank") << "user@example.com " << false;
        QTest::addRow("two @") << "a@b@example.com" << false;
        QTest::addRow("leading dot") << ".user@example.com" << false;
        QTest::addRow("trailing dot in local part") << "user.@example.com" << false;
        QTest::addRow("two dots") << "us..er@example.com" << false;
        QTest::addRow("comma in local part") << "us,er@example.com" << false;
        QTest::addRow("unclosed quote") << "\"user@example.com" << false;
        // After unescaping, the backslash escapes the second quote, so the quoted string never
        // closes before the "@".
        QTest::addRow("escape eating the closing quote") << "\"user\\\"@example.com" << false;
        QTest::addRow("local part of 65") << QString(65, u'a') + "@example.com" << false;
        QTest::addRow("label of 64") << "a@" + QString(64, u'b') + ".com" << false;
        QTest::addRow("label starting with hyphen") << "a@-host.com" << false;
        QTest::addRow("label ending with hyphen") << "a@host-.com" << false;
        QTest::addRow("empty label") << "a@host..com" << false;
        QTest::addRow("trailing dot in domain") << "a@example.com." << false;
        // A trailing digit is accepted in an inner label (row 120) but rejected in the last label.
        QTest::addRow("last label ending with a digit") << "a@example.c0m1" << false;
        // A domain made only of digits and dots is accepted only as a bracketed literal (row 115).
        QTest::addRow("numeric dotted domain without brackets") << "a@1.2.3.4" << false;
        QTest::addRow("underscore in domain") << "a@ex_ample.com" << false;
        QTest::addRow("IPv4 part above 255") << "a@[256.1.1.1]" << false;
        // Each IPv4 part must be at most three digits and no greater than 255.
        QTest::addRow("IPv4 part of four digits") << "a@[0001.1.1.1]" << false;
        QTest::addRow("IPv4 with three parts") << "a@[1.1.1]" << false;
        QTest::addRow("IPv6 with two gaps") << "a@[ipv6:1::2::3]" << false;
        QTest::addRow("IPv6 too many groups") << "a@[ipv6:1:2:3:4:5:6:7:8:9]" << false;
        // A bracketed IPv6 literal needs the prefix. Without it, the digits and colons are not
        // read as an address.
        QTest::addRow("IPv6 without prefix") << "a@[2001:db8::1]" << false;
        QTest::addRow("IPv6 group of five digits") << "a@[ipv6:12345::1]" << false;
        // The length is 60+1+60+1+60+1+60+1+20 = 264 characters. No label exceeds 63 and the local
        // part stays under 64, so only the total length of over 254 makes this row fail.
        QTest::addRow("over 254 in all") << QString(60, u'a') + "@" + QString(60, u'b') + "." + QString(60, u'c') + "."
                                                + QString(60, u'd') + "." + QString(20, u'e')
                                         << false;
    }
    void email()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        // The same table drives both the parser and the form message, which must be empty exactly
        // when the parser accepts.
        QCOMPARE(isValidEmail(address), valid);
        QCOMPARE(forms::emailMessage(address), valid ? QString() : QStringLiteral("Введите правильный Email"));
    }

    // The rule is a length of at least 6. Blanks count as characters and are not trimmed, and the
    // six Cyrillic letters count as six.
    void password_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("empty") << "" << false;
        QTest::addRow("five") << "12345" << false;
        QTest::addRow("six") << "123456" << true;
        QTest::addRow("six blanks") << "      " << true;
        QTest::addRow("Cyrillic six") << "пароль" << true;
    }
    void password()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // Five characters give the short-password text and six give an empty message.
        QCOMPARE(forms::passwordMessage(password), accepted ? QString() : QStringLiteral("Минимум 6 символов"));
    }

    // Each row gives one error text and the message each form must show for it. Sign-in maps
    // not-found, wrong-password and invalid-credentials codes to kWrong-style text. Sign-up maps
    // only EMAIL_EXISTS, and reset maps only EMAIL_NOT_FOUND. Every other text falls to the
    // unknown-error message.
    void failureMessages_data()
    {
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("signIn");
        QTest::addColumn<QString>("signUp");
        QTest::addColumn<QString>("reset");

        const QString wrong = QStringLiteral("Неправильный email или пароль. Повторите попытку");
        const QString unknown = QStringLiteral("Неизвестная ошибка! Попробуйте еще раз или обратитесь в поддержку.");
        const QString exists = QStringLiteral(
            "Такой Email уже используется, повторите попытку с использованием другого Email");
        const QString notRegistered = QStringLiteral("Такой email незарегистрирован!");

        QTest::addRow("no such e-mail") << "AuthException: EMAIL_NOT_FOUND" << wrong << unknown << notRegistered;
        QTest::addRow("wrong password") << "AuthException: INVALID_PASSWORD" << wrong << unknown << unknown;
        QTest::addRow("enumeration protection") << "AuthException: INVALID_LOGIN_CREDENTIALS" << wrong << unknown
                                                << unknown;
        QTest::addRow("e-mail taken") << "AuthException: EMAIL_EXISTS" << unknown << exists << unknown;
        QTest::addRow("weak password") << "AuthException: WEAK_PASSWORD" << unknown << unknown << unknown;
        // The code must match as a whole. With a trailing "2", a prefix match would wrongly pick
        // the not-found message.
        QTest::addRow("code with a suffix") << "AuthException: EMAIL_NOT_FOUND2" << unknown << unknown << unknown;
        // This text has no "AuthException: " prefix, so all three forms show the unknown-error
        // message.
        QTest::addRow("network") << "network error: Connection refused" << unknown << unknown << unknown;
    }
    void failureMessages()
    {
        QFETCH(QString, errorText);
        QFETCH(QString, signIn);
        QFETCH(QString, signUp);
        QFETCH(QString, reset);
        QCOMPARE(forms::signInFailureMessage(errorText), signIn);
        QCOMPARE(forms::signUpFailureMessage(errorText), signUp);
        QCOMPARE(forms::resetFailureMessage(errorText), reset);
    }
};

// The tests use no windows, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(FormRulesTest)
#include "test_form_rules.moc"
