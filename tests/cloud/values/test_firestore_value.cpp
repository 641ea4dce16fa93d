// The typed JSON values of the document database, both ways, against the
// literal forms the service writes.

#include "cloud/firestore_value.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

using namespace lyra::firestore;

namespace {
// Parses a JSON literal into an object. Text that is not a JSON object gives an empty object, so a
// mistyped wire literal shows up as a mismatch against an empty object, not as a parse error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

class TestFirestoreValue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is checked in both directions, so only values whose wire form decodes back to an
    // equal QVariant belong here. Forms that are read but never written go in
    // decodesTheServiceForms_data.
    void bothWays_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("wire");
        QTest::addRow("text") << QVariant(QStringLiteral("Счет ГКП1")) << QByteArray(R"({"stringValue":"Счет ГКП1"})");
        QTest::addRow("empty text") << QVariant(QString()) << QByteArray(R"({"stringValue":""})");
        QTest::addRow("integer as a decimal text") << QVariant(qint64(42)) << QByteArray(R"({"integerValue":"42"})");
        // Beyond a double's 53 bits: only the text form keeps it exact.
        QTest::addRow("integer beyond double precision")
            << QVariant(qint64(9007199254740993)) << QByteArray(R"({"integerValue":"9007199254740993"})");
        QTest::addRow("negative integer") << QVariant(qint64(-7)) << QByteArray(R"({"integerValue":"-7"})");
        QTest::addRow("double") << QVariant(3.5) << QByteArray(R"({"doubleValue":3.5})");
        QTest::addRow("bool") << QVariant(true) << QByteArray(R"({"booleanValue":true})");
        QTest::addRow("null") << QVariant() << QByteArray(R"({"nullValue":null})");
        // The 45 ms are written with six fraction digits, ".045000", and the time is in UTC with a
        // trailing Z.
        QTest::addRow("timestamp")
            << QVariant(QDateTime(QDate(2014, 10, 2), QTime(15, 1, 23, 45), Qt::UTC))
            << QByteArray(R"({"timestampValue":"2014-10-02T15:01:23.045000Z"})");
        // An empty list is written as an arrayValue with no "values" key at all, not with an empty
        // array. The empty map below likewise has no "fields" key.
        QTest::addRow("empty array") << QVariant(QVariantList{}) << QByteArray(R"({"arrayValue":{}})");
        QTest::addRow("array")
            << QVariant(QVariantList{qint64(1), QStringLiteral("a"), QVariant()})
            << QByteArray(R"({"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"a"},{"nullValue":null}]}})");
        QTest::addRow("empty map") << QVariant(QVariantMap{}) << QByteArray(R"({"mapValue":{}})");
        // The wire text lists its keys in another order than QVariantMap's sorted order. That does
        // not matter, because both sides are compared as QJsonObject, whose equality ignores key
        // order.
        QTest::addRow("nested map")
            << QVariant(QVariantMap{{"url", "u"}, {"n", qint64(2)}, {"list", QVariantList{}}})
            << QByteArray(R"({"mapValue":{"fields":{"url":{"stringValue":"u"},"n":{"integerValue":"2"},)"
                          R"("list":{"arrayValue":{}}}}})");
        QTest::addRow("bytes") << QVariant(QByteArray("\x00\xff", 2)) << QByteArray(R"({"bytesValue":"AP8="})");
    }
    void bothWays()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, wire);
        // Both sides are parsed objects, so blanks and key order in the wire literal do not affect
        // the result.
        QCOMPARE(encodeValue(value), json(wire));
        QCOMPARE(decodeValue(json(wire)), value);
    }

    // Forms the service sends that decode to a value whose own encoding is a different text, so
    // they are only checked one way.
    void decodesTheServiceForms_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QVariant>("value");
        // The six fraction digits 123456 come back as 123 ms, because QDateTime holds milliseconds
        // and the last three digits are dropped.
        QTest::addRow("timestamp with microseconds")
            << QByteArray(R"({"timestampValue":"2024-03-05T10:00:00.123456Z"})")
            << QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0, 123), Qt::UTC));
        // 12:30 at +02:30 is 10:00 UTC, and the decoded value is expected in UTC.
        QTest::addRow("timestamp with an offset, no fraction")
            << QByteArray(R"({"timestampValue":"2024-03-05T12:30:00+02:30"})")
            << QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0), Qt::UTC));
        // A bare JSON number is accepted for an integer. Text that is not wholly a decimal number
        // decodes to an invalid QVariant rather than to a partial 5.
        QTest::addRow("integer sent as a number") << QByteArray(R"({"integerValue":5})") << QVariant(qint64(5));
        QTest::addRow("integer that is no number") << QByteArray(R"({"integerValue":"5x"})") << QVariant();
        QTest::addRow("array without values") << QByteArray(R"({"arrayValue":{}})") << QVariant(QVariantList{});
        QTest::addRow("map without fields") << QByteArray(R"({"mapValue":{}})") << QVariant(QVariantMap{});
        // A reference comes back as its path text, so after decoding it looks the same as a
        // stringValue.
        QTest::addRow("reference as text")
            << QByteArray(R"({"referenceValue":"projects/p/databases/(default)/documents/users/a"})")
            << QVariant(QStringLiteral("projects/p/databases/(default)/documents/users/a"));
        // An unknown kind, and an object holding two kinds, both decode to an invalid QVariant.
        // That is the same result as nullValue, so callers cannot tell them from null.
        QTest::addRow("unknown kind") << QByteArray(R"({"vectorValue":{}})") << QVariant();
        QTest::addRow("two kinds at once") << QByteArray(R"({"stringValue":"a","integerValue":"1"})") << QVariant();
    }
    void decodesTheServiceForms()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QVariant, value);
        QCOMPARE(decodeValue(json(wire)), value);
    }

    // JSON has no literal for NaN or the infinities, so they travel as the texts "NaN", "Infinity"
    // and "-Infinity". NaN is checked with std::isnan because NaN never compares equal to itself.
    void nonFiniteDoublesTravelAsTexts()
    {
        QCOMPARE(encodeValue(std::nan("")), json(R"({"doubleValue":"NaN"})"));
        QCOMPARE(encodeValue(-INFINITY), json(R"({"doubleValue":"-Infinity"})"));
        QVERIFY(std::isnan(decodeValue(json(R"({"doubleValue":"NaN"})")).toDouble()));
        QCOMPARE(decodeValue(json(R"({"doubleValue":"Infinity"})")).toDouble(), INFINITY);
    }

    void fieldsOfADocument()
    {
        const QVariantMap fields{{"email", "a@b.c"}, {"rool", "customer"}};
        // encodeFields gives the bare field map of a document, each value wrapped in its kind,
        // with no outer mapValue or "fields" key.
        const QJsonObject wire = encodeFields(fields);
        QCOMPARE(wire, json(R"({"email":{"stringValue":"a@b.c"},"rool":{"stringValue":"customer"}})"));
        QCOMPARE(decodeFields(wire), fields);
        // An absent field is absent, so it reads as null.
        QVERIFY(!decodeFields(wire).value("invoices").isValid());
    }
};

QTEST_GUILESS_MAIN(TestFirestoreValue)
#include "test_firestore_value.moc"
