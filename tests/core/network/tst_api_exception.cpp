/*
 * Checks how a transport failure becomes the message, status and field errors that the user
 * interface shows. No server is involved: failure() builds an HttpError by hand from a kind, a
 * status and a body, and a table of rows compares the resulting ApiException with what is
 * expected. The remaining tests cover the ready-made constants, the text returned by what() and
 * the reading of a message out of an exception_ptr. Together the rows fix an order of precedence,
 * so changing one rule in the conversion can shift several of them.
 */
#include "core/network/api_exception.h"
#include "core/network/http_client.h"

#include <QtTest>

namespace {

// Field errors as one line, "name=value|name=value", or "<none>".
QString flatten(const std::optional<ApiFieldErrors> &errors)
{
    if (!errors)
        return QStringLiteral("<none>");
    QStringList parts;
    // The pairs are written in the container's own order; the "errors lists" row relies on this
    // being the order of the JSON body.
    for (const auto &[name, value] : *errors)
        parts << name + QLatin1Char('=') + value;
    return parts.join(QLatin1Char('|'));
}

// status < 0: no response at all. An empty body: a response without a body.
HttpError failure(HttpErrorKind kind, int status, const QByteArray &body)
{
    std::optional<HttpResponse> response;
    if (status >= 0) {
        // The response starts without data and gets some only if a body was given, so "answered
        // without a body" differs from "not answered".
        response = HttpResponse{status, std::nullopt};
        // The body must be valid JSON text. Plain text or HTML answers are therefore written in
        // the tables as quoted JSON strings.
        if (!body.isEmpty())
            response->data = json::parse(body);
    }
    // The request is the same for every row, so differences in the result come from kind, status
    // and body alone.
    return HttpError(kind, HttpRequest{"POST", QStringLiteral("/auth/login"), {}, std::nullopt, {}, {}}, response,
                     QString());
}

// The last resort when neither the kind nor the body supplies a text. One row also sends it as the
// server's own message.
const QString unknownText = QStringLiteral("Ismeretlen hiba történt.");

} // namespace

class TestApiException : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fromTransportError_data();
    void fromTransportError();
    void transportConstantsCarryNothingElse();
    void whatIsTheMessage();
    void messageInAFailure_data();
    void messageInAFailure();
};

void TestApiException::fromTransportError_data()
{
    QTest::addColumn<HttpErrorKind>("kind");
    // Given and expected status are separate columns because some kinds drop the status of a
    // response that did arrive.
    QTest::addColumn<int>("status");      // -1: no response
    QTest::addColumn<QByteArray>("body");  // JSON text of the decoded body; empty: none
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("expectedStatus");  // -1: none
    QTest::addColumn<QString>("errors");

    const auto bad = HttpErrorKind::badResponse;
    const QString timeoutText = QStringLiteral("Időtúllépés. Ellenőrizd a kapcsolatot.");

    // The kind decides first, even when a response came with it.
    QTest::newRow("connection time-out") << HttpErrorKind::connectionTimeout << -1 << QByteArray() << timeoutText << -1 << "<none>";
    QTest::newRow("send time-out") << HttpErrorKind::sendTimeout << -1 << QByteArray() << timeoutText << -1 << "<none>";
    // Here a 200 and a detail text are present, yet the result is the time-out text without a
    // status: for this kind the response is not looked at.
    QTest::newRow("receive time-out") << HttpErrorKind::receiveTimeout << 200 << QByteArray(R"({"detail":"x"})")
                                      << timeoutText << -1 << "<none>";
    QTest::newRow("bad certificate") << HttpErrorKind::badCertificate << -1 << QByteArray()
                                     << QStringLiteral("Érvénytelen szervertanúsítvány.") << -1 << "<none>";
    QTest::newRow("cancelled") << HttpErrorKind::cancelled << -1 << QByteArray() << QStringLiteral("A kérés megszakadt.")
                               << -1 << "<none>";
    QTest::newRow("connection error") << HttpErrorKind::connectionError << -1 << QByteArray()
                                      << QStringLiteral("Nem sikerült elérni a szervert.") << -1 << "<none>";
    QTest::newRow("unknown without response") << HttpErrorKind::unknown << -1 << QByteArray() << unknownText << -1 << "<none>";
    // For the unknown kind a response does count: its status is kept, and in the next row its
    // "error" text becomes the message.
    QTest::newRow("unknown, malformed JSON answer") << HttpErrorKind::unknown << 200 << QByteArray() << unknownText << 200 << "<none>";
    QTest::newRow("unknown with an error body") << HttpErrorKind::unknown << 502 << QByteArray(R"({"error":"gateway"})")
                                                << QStringLiteral("gateway") << 502 << "<none>";

    QTest::newRow("detail text") << bad << 400 << QByteArray(R"({"detail":"Foglalt cím."})")
                                 << QStringLiteral("Foglalt cím.") << 400 << "<none>";
    // Empty text in detail still wins over message: what matters is that detail is a text, not
    // that it says something.
    QTest::newRow("detail empty text") << bad << 400 << QByteArray(R"({"detail":"","message":"m"})") << QString() << 400 << "<none>";
    // The msg of each entry becomes one line, and loc is not shown.
    QTest::newRow("detail list with msg") << bad << 422 << QByteArray(R"({"detail":[{"loc":["body","email"],"msg":"Első."},{"msg":"Második."}]})")
                                          << QStringLiteral("Első.\nMásodik.") << 422 << "<none>";
    // Entries without a usable msg are written out one per line: text without quotes, other values
    // as JSON. A msg of null counts as missing, so that whole object is printed.
    QTest::newRow("detail list without msg") << bad << 422 << QByteArray(R"({"detail":["szöveg",7,true,{"msg":null,"a":1},{"b":2}]})")
                                             << QStringLiteral("szöveg\n7\ntrue\n{\"msg\":null,\"a\":1}\n{\"b\":2}") << 422 << "<none>";
    QTest::newRow("detail msg as number") << bad << 422 << QByteArray(R"({"detail":[{"msg":42}]})") << QStringLiteral("42") << 422 << "<none>";
    // An empty list supplies no text, so the search goes on to message and then, if that is null
    // as in the next row, to error.
    QTest::newRow("empty detail list, message") << bad << 400 << QByteArray(R"({"detail":[],"message":"Üzenet","error":"e"})")
                                                << QStringLiteral("Üzenet") << 400 << "<none>";
    QTest::newRow("empty detail list, error") << bad << 400 << QByteArray(R"({"detail":[],"message":null,"error":"Hiba"})")
                                              << QStringLiteral("Hiba") << 400 << "<none>";
    QTest::newRow("empty detail list, nothing else") << bad << 400 << QByteArray(R"({"detail":[]})") << unknownText << 400 << "<none>";
    QTest::newRow("detail null") << bad << 400 << QByteArray(R"({"detail":null,"message":"M"})") << QStringLiteral("M") << 400 << "<none>";
    // Only text and lists are used from detail; an object is passed over like null.
    QTest::newRow("detail object") << bad << 400 << QByteArray(R"({"detail":{"x":1},"error":"E"})") << QStringLiteral("E") << 400 << "<none>";
    QTest::newRow("message number") << bad << 409 << QByteArray(R"({"message":42})") << QStringLiteral("42") << 409 << "<none>";
    // The value false is printed as a word, so a test for truth instead of presence would break
    // this row.
    QTest::newRow("message boolean") << bad << 409 << QByteArray(R"({"message":false})") << QStringLiteral("false") << 409 << "<none>";
    QTest::newRow("empty object") << bad << 400 << QByteArray("{}") << unknownText << 400 << "<none>";

    // Lists are joined with ", ", single values become text, and an empty list keeps its field
    // with an empty value, giving "x=" at the end.
    QTest::newRow("errors lists") << bad << 422
        << QByteArray(R"({"message":"Hibás adatok.","errors":{"new_password":["Rövid.","Gyenge."],"email":"Foglalt.","code":123,"x":[]}})")
        << QStringLiteral("Hibás adatok.") << 422 << QStringLiteral("new_password=Rövid., Gyenge.|email=Foglalt.|code=123|x=");
    // Field errors do not supply the message; without detail, message or error the general text
    // stands beside them.
    QTest::newRow("errors list of numbers") << bad << 422 << QByteArray(R"({"errors":{"pin":[1,2]}})")
                                            << unknownText << 422 << QStringLiteral("pin=1, 2");
    QTest::newRow("errors beside detail") << bad << 422 << QByteArray(R"({"detail":"D","errors":{"a":"b"}})")
                                          << QStringLiteral("D") << 422 << QStringLiteral("a=b");
    QTest::newRow("errors empty object") << bad << 422 << QByteArray(R"({"detail":"D","errors":{}})") << QStringLiteral("D") << 422 << QString();
    QTest::newRow("errors not an object") << bad << 422 << QByteArray(R"({"detail":"D","errors":["a"]})")
                                          << QStringLiteral("D") << 422 << "<none>";

    // A body that is plain text is never shown to the user, whatever it contains.
    QTest::newRow("HTML 500") << bad << 500 << QByteArray(R"("<html><body>Internal Server Error</body></html>")")
                              << unknownText << 500 << "<none>";
    // Only an object at the top level is searched; the detail inside this list's entry is not
    // found.
    QTest::newRow("list body") << bad << 400 << QByteArray(R"([{"detail":"x"}])") << unknownText << 400 << "<none>";
    QTest::newRow("number body") << bad << 400 << QByteArray("12") << unknownText << 400 << "<none>";
    QTest::newRow("empty body") << bad << 404 << QByteArray() << unknownText << 404 << "<none>";

    // A 401 has its own text in place of the general one, used when the body offers nothing
    // better.
    QTest::newRow("401, empty body") << bad << 401 << QByteArray() << QStringLiteral("Hibás email vagy jelszó.") << 401 << "<none>";
    QTest::newRow("401, text body") << bad << 401 << QByteArray(R"("Unauthorized")") << QStringLiteral("Hibás email vagy jelszó.") << 401 << "<none>";
    // The general text is replaced even when the server itself sent it, so the result depends on
    // the message's wording and not on where it came from.
    QTest::newRow("401, the fallback text sent") << bad << 401 << QByteArray(R"({"message":"Ismeretlen hiba történt."})")
                                                 << QStringLiteral("Hibás email vagy jelszó.") << 401 << "<none>";
    QTest::newRow("401, detail") << bad << 401 << QByteArray(R"({"detail":"Lejárt munkamenet."})")
                                 << QStringLiteral("Lejárt munkamenet.") << 401 << "<none>";
    // The special text belongs to 401 alone; a bare 403 keeps the general one.
    QTest::newRow("403, empty body") << bad << 403 << QByteArray() << unknownText << 403 << "<none>";
}

void TestApiException::fromTransportError()
{
    QFETCH(HttpErrorKind, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(int, expectedStatus);
    QFETCH(QString, errors);

    const ApiException e = ApiException::fromTransportError(failure(kind, status, body));
    QCOMPARE(e.message, message);
    QCOMPARE(e.statusCode, expectedStatus < 0 ? std::nullopt : std::optional<int>(expectedStatus));
    // Compared through flatten, so a failing row prints the fields in readable form.
    QCOMPARE(flatten(e.errors), errors);
}

void TestApiException::transportConstantsCarryNothingElse()
{
    // These constants are shared objects, visited by pointer to check the originals and not
    // copies. A status or field errors on one of them would turn up in every failure reported with
    // it.
    for (const ApiException *e : {&ApiException::timeout, &ApiException::badCertificate, &ApiException::cancelled,
                                  &ApiException::connectionError}) {
        QVERIFY(!e->message.isEmpty());
        QVERIFY(!e->statusCode);
        QVERIFY(!e->errors);
    }
}

void TestApiException::whatIsTheMessage()
{
    const ApiException e(QStringLiteral("Érvénytelen kód."), 400);
    // The text has to be UTF-8: its accented letters take two bytes each and would not survive a
    // Latin-1 conversion.
    QCOMPARE(QString::fromUtf8(e.what()), e.message);
    // Calling through the base class shows that what() is really overridden, so code that catches
    // std::exception gets the same text.
    const std::exception &base = e;
    QCOMPARE(QString::fromUtf8(base.what()), QStringLiteral("Érvénytelen kód."));
}

void TestApiException::messageInAFailure_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    // An empty optional means "no text meant for the user", which leaves the caller free to choose
    // its own.
    QTest::addColumn<std::optional<QString>>("message");

    QTest::newRow("an API failure") << std::make_exception_ptr(ApiException(QStringLiteral("Foglalt cím."), 409))
                                    << std::optional<QString>(QStringLiteral("Foglalt cím."));
    // The server's empty text is still the server's: no fall-back replaces it.
    QTest::newRow("an API failure without text") << std::make_exception_ptr(ApiException(QString(), 400))
                                                 << std::optional<QString>(QString());
    QTest::newRow("a transport failure") << std::make_exception_ptr(ApiException::timeout)
                                         << std::optional<QString>(ApiException::timeout.message);
    // The text of a foreign exception is not passed on, since it was not written for the user.
    QTest::newRow("another exception") << std::make_exception_ptr(std::runtime_error("malformed answer"))
                                       << std::optional<QString>();
    // C++ can throw any type, so catching std::exception alone would let this int escape from
    // messageIn.
    QTest::newRow("not an exception") << std::make_exception_ptr(42) << std::optional<QString>();
    // Rethrowing a null exception_ptr is undefined behaviour, so the empty case has to be settled
    // before the pointer is opened.
    QTest::newRow("no failure") << std::exception_ptr() << std::optional<QString>();
}

void TestApiException::messageInAFailure()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(std::optional<QString>, message);
    // Comparing optionals keeps an empty server text apart from no message at all; comparing plain
    // strings would merge the two.
    QCOMPARE(ApiException::messageIn(error), message);
}

QTEST_GUILESS_MAIN(TestApiException)
#include "tst_api_exception.moc"
