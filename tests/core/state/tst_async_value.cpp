/*
 * Checks which combinations of loading, value and error an asynchronous value can be in, and how
 * refreshing and failing lead from one to the next. A table lists states built through the public
 * functions, and one test slot reduces each to a plain shape and compares it with the expected
 * columns. A last slot repeats the refresh with a list and shows that an empty optional counts as
 * a value.
 */
#include "core/state/async_value.h"

#include <QtTest>

#include <stdexcept>

namespace {

using Value = AsyncValue<int>;

// Wraps the text in an exception without throwing it.
std::exception_ptr failure(const char *text)
{
    return std::make_exception_ptr(std::runtime_error(text));
}

// The stored exception can only be inspected by throwing it again. No error gives an empty string,
// so errors in the table need a text.
QString errorText(const Value &value)
{
    if (!value.error())
        return QString();
    try {
        std::rethrow_exception(value.error());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// loading, initial loading, value (-1: none), error text
struct Shape {
    bool loading;
    bool initialLoading;
    // Since -1 stands for no value, no row may use -1 as real data.
    int value;
    QString error;
};

Shape shapeOf(const Value &v)
{
    // The pointer is followed only after hasValue has confirmed that there is one.
    return {v.isLoading(), v.isInitialLoading(), v.hasValue() ? *v.valueOrNull() : -1, errorText(v)};
}

} // namespace

// Has to stand at global scope, outside the unnamed namespace, so that the type can be a column of
// the test table.
Q_DECLARE_METATYPE(Value)

class TestAsyncValue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void states_data()
    {
        QTest::addColumn<Value>("state");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("initialLoading");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("error");

        const Value data = Value::data(7);
        const Value error = Value::error(failure("down"));
        QTest::newRow("loading") << Value::loading() << true << true << -1 << "";
        QTest::newRow("data") << data << false << false << 7 << "";
        QTest::newRow("error") << error << false << false << -1 << "down";
        // A refresh keeps what is shown until the outcome replaces it.
        QTest::newRow("refreshing a value") << data.refreshing() << true << false << 7 << "";
        QTest::newRow("refreshing an error") << error.refreshing() << true << false << -1 << "down";
        QTest::newRow("refreshing while loading") << Value::loading().refreshing() << true << true << -1 << "";
        // A failed refresh keeps the earlier value readable beside the error.
        QTest::newRow("failed refresh of a value") << data.refreshing().withError(failure("late")) << false << false << 7
                                                   << "late";
        // There is no earlier value to keep, and the newer error replaces the older: "down" gives
        // way to "again".
        QTest::newRow("failed refresh of an error") << error.refreshing().withError(failure("again")) << false << false
                                                    << -1 << "again";
        QTest::newRow("failed first load") << Value::loading().withError(failure("first")) << false << false << -1
                                           << "first";
        QTest::newRow("data after an error") << Value::data(8) << false << false << 8 << "";
    }

    void states()
    {
        QFETCH(Value, state);
        QFETCH(bool, loading);
        QFETCH(bool, initialLoading);
        QFETCH(int, value);
        QFETCH(QString, error);
        const Shape shape = shapeOf(state);
        QCOMPARE(shape.loading, loading);
        QCOMPARE(shape.initialLoading, initialLoading);
        QCOMPARE(shape.value, value);
        QCOMPARE(shape.error, error);
        // These three ask the same questions through the other accessors, which must agree with
        // the shape.
        QCOMPARE(state.hasError(), !error.isEmpty());
        QCOMPARE(state.hasValue(), value != -1);
        QCOMPARE(state.value().has_value(), value != -1);
    }

    void valuesOfOtherTypesAreKeptWhole()
    {
        const auto list = AsyncValue<QStringList>::data({QStringLiteral("a"), QStringLiteral("b")});
        const auto refreshed = list.refreshing();
        QCOMPARE(*refreshed.valueOrNull(), (QStringList{"a", "b"}));
        QVERIFY(AsyncValue<std::optional<int>>::data(std::nullopt).hasValue());  // "nothing" is a value
    }
};

QTEST_GUILESS_MAIN(TestAsyncValue)
#include "tst_async_value.moc"
