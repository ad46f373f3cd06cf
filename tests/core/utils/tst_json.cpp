/*
 * Checks the JSON parser by reading text into a value and writing it back as compact text. The
 * table rows go through one helper that turns refused input into a marker, so accepted and refused
 * texts share a single comparison. A separate test builds objects with 300,000 members to check
 * that order, lookup by key and repeated keys hold at that size.
 */
#include "core/utils/json.h"

#include <QtTest>

namespace {

// Not JSON itself, so no serialized value can be mistaken for it.
const QString kNothing = QStringLiteral("<nothing>");

// Comparing the written text makes member order and the form of numbers count, not just the
// values.
QString parsed(const QByteArray &text)
{
    const std::optional<Json> value = json::parse(text);
    return value ? QString::fromUtf8(json::serialize(*value)) : kNothing;
}

// Lists inside lists: nested(2) gives "[[]]", so depth is the number of lists open at once.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// An object of `count` members "m0".."m<count-1>", each holding its number.
QByteArray wideObject(int count)
{
    // The comma goes before each member but the first: a count of 2 gives {"m0":0,"m1":1}.
    QByteArray text = "{";
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"m" : "\"m") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    return text + '}';
}

} // namespace

class TestJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void wideObjects();
};

void TestJson::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");  // compact JSON, or <nothing>

    QTest::newRow("members in written order") << QByteArray(R"({"z":1,"a":2,"m":3})") << R"({"z":1,"a":2,"m":3})";
    // As the library's own parser does: a repeated key keeps its first place and takes its last value.
    QTest::newRow("repeated key") << QByteArray(R"({"b":1,"a":2,"b":3})") << R"({"b":3,"a":2})";
    QTest::newRow("repeated key, object replaced by a list")
        << QByteArray(R"({"a":{"x":1},"b":0,"a":[2]})") << R"({"a":[2],"b":0})";
    QTest::newRow("repeated key inside listed objects")
        << QByteArray(R"([{"y":1,"y":2},{"y":3}])") << R"([{"y":2},{"y":3}])";
    QTest::newRow("same key in sibling objects")
        << QByteArray(R"({"a":{"k":1,"j":2},"b":{"k":3},"k":4})") << R"({"a":{"k":1,"j":2},"b":{"k":3},"k":4})";
    // Repeated keys are matched within their own object: the last "a" replaces the outer 1 with 4
    // and leaves the inner 2 and 3 alone.
    QTest::newRow("repeated key after a nested object")
        << QByteArray(R"({"a":1,"n":{"a":2,"n":{"a":3}},"a":4})") << R"({"a":4,"n":{"a":2,"n":{"a":3}}})";
    QTest::newRow("empty object and list") << QByteArray(R"({"o":{},"l":[],"e":""})") << R"({"o":{},"l":[],"e":""})";
    // The last number is 2^64 - 1, which doesn't fit a signed 64-bit integer and would lose digits
    // as a double.
    QTest::newRow("numbers stay apart")
        << QByteArray(R"({"i":-1,"f":1.5,"u":18446744073709551615})") << R"({"i":-1,"f":1.5,"u":18446744073709551615})";
    QTest::newRow("scalar root") << QByteArray(" \"text\" ") << R"("text")";
    QTest::newRow("null root") << QByteArray("null") << "null";
    QTest::newRow("escaped key") << QByteArray(R"({"a\"b":true,"a\u0022b":false})") << R"({"a\"b":false})";

    QTest::newRow("empty text") << QByteArray() << kNothing;
    QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)") << kNothing;
    QTest::newRow("missing value") << QByteArray(R"({"a":})") << kNothing;
    QTest::newRow("unterminated object") << QByteArray(R"({"a":1,"b":[2)") << kNothing;
    // The byte 0xff can't occur anywhere in UTF-8.
    QTest::newRow("invalid UTF-8 in a key") << QByteArray("{\"\xff\":1}") << kNothing;
    // A double ends near 1.8e308, so this must be refused and not read as infinity.
    QTest::newRow("number out of range") << QByteArray(R"({"a":1e999})") << kNothing;
    QTest::newRow("comment") << QByteArray("{/* x */}") << kNothing;

    const QByteArray deepest = nested(json::kMaxDepth);
    QTest::newRow("at the depth limit") << deepest << QString::fromLatin1(deepest);
    QTest::newRow("past the depth limit") << nested(json::kMaxDepth + 1) << kNothing;
    // The escaped quote must not end the string either, or the brace after it would be read as
    // structure.
    QTest::newRow("brackets in text do not nest")
        << QByteArray(R"({"a":")") + QByteArray(200, '[') + R"(\"{"})" << R"({"a":")" + QString(200, '[') + R"(\"{"})";
}

void TestJson::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QCOMPARE(parsed(text), expected);
}

// An answer within the size cap holds up to some 300,000 members in one object: each is found
// through an index, not by a walk over the members before it (which took minutes).
void TestJson::wideObjects()
{
    constexpr int kMembers = 300'000;
    const std::optional<Json> wide = json::parse(wideObject(kMembers));
    QVERIFY(wide && wide->is_object());
    QCOMPARE(wide->size(), std::size_t(kMembers));
    int i = 0;
    // Walks the members in stored order, so the check covers the order as well as each key and
    // value.
    for (const auto &[key, value] : wide->items()) {
        if (key != "m" + std::to_string(i) || value != i)
            QFAIL(qPrintable(QStringLiteral("member %1 is %2").arg(i).arg(QString::fromStdString(key))));
        ++i;
    }
    QCOMPARE(wide->at("m299999"), Json(299999));

    // The same key again and again: one member, the last value.
    QByteArray repeated = "{";
    // Builds {"k":0,"k":1,...}, so each member after the first replaces the value of the one
    // before.
    for (int n = 0; n < kMembers; ++n)
        repeated += (n ? ",\"k\":" : "\"k\":") + QByteArray::number(n);
    const std::optional<Json> one = json::parse(repeated + '}');
    QVERIFY(one);
    QCOMPARE(QString::fromUtf8(json::serialize(*one)), QStringLiteral(R"({"k":299999})"));
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
