// A refused request's body to the message the user reads. The first byte picks the status, the
// second the declared content type; the rest is the body as it came over the wire.
#include "fuzz_support.h"

#include "core/network/api_exception.h"
#include "core/network/http_client.h"

#include <iterator>

// Takes a status and a content type from the first two input bytes, decodes the rest as the body,
// and turns the resulting HttpError into an ApiException. That exception must keep the status, and
// its message and field errors are checked against the decoded body. A check that does not hold
// aborts through fuzz::fail.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int statuses[] = {400, 401, 403, 404, 409, 422, 429, 500, 502, 503, 999, 0, 100, 302, 204};
    static const char *const types[] = {"application/json", "application/problem+json; charset=utf-8",
                                        "text/html", "", "TEXT/JSON", "text/plain; charset=latin1"};
    // Both selector bytes must exist: size is unsigned, so size - 2 below would wrap on shorter
    // input.
    if (size < 2)
        return 0;
    // The remainder keeps any byte within the table: 16 % 15 is 1, which picks 401.
    const int status = statuses[data[0] % std::size(statuses)];
    const QByteArray contentType(types[data[1] % std::size(types)]);

    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/auth/login");
    HttpResponse response;
    response.statusCode = status;
    bool malformed = false;
    response.data = decodeResponseBody(contentType, fuzz::bytes(data + 2, size - 2), malformed);
    // The malformed flag changes only the error kind; the response goes along either way, so the
    // status check below holds for both kinds.
    const HttpError error(malformed ? HttpErrorKind::unknown : HttpErrorKind::badResponse, request, response,
                          QString());

    const ApiException exception = ApiException::fromTransportError(error);
    if (exception.statusCode != status)
        fuzz::fail("the status is carried over");
    if (exception.message.isEmpty() && !(response.data && response.data->is_object()))
        fuzz::fail("only a server's own empty text makes an empty message");
    if (exception.errors && !(response.data && response.data->is_object()))
        fuzz::fail("field errors come only from an object body");
    (void)exception.what();
    return 0;
}
