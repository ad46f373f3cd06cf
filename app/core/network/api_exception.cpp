/*
 * Turns a failed HTTP exchange into the one message the user reads. fromTransportError() first
 * maps the kinds that have a fixed text to shared constants; a bad response or an unknown failure
 * goes on to the response body. There messageOf() picks the general message and fieldErrorsOf()
 * the messages per field, both from a JSON object only. The status, when there was a response,
 * travels along in the exception.
 */
#include "core/network/api_exception.h"

#include "core/network/http_client.h"
#include "core/utils/json.h"

namespace {

const QString unknownError = QStringLiteral("Ismeretlen hiba történt.");
const QString wrongCredentials = QStringLiteral("Hibás email vagy jelszó.");

// Joins the items in list order. With preferMsg an item's "msg" is used and an item without one
// falls back to its own text, so [{"msg":"a"},"b"] joined by a line break gives "a" and "b" on two
// lines.
QString joined(const Json &list, const QString &separator, bool preferMsg)
{
    QStringList parts;
    for (const Json &item : list) {
        const Json *msg = preferMsg ? json::firstPresent(item, {"msg"}) : nullptr;
        parts << json::textForm(msg ? *msg : item);
    }
    return parts.join(separator);
}

// The first usable key wins: detail, then message, then error. A detail that is neither a string
// nor a filled array is passed over; joining an empty array would give the user an empty message.
QString messageOf(const Json &body)
{
    const auto detail = body.find("detail");
    if (detail != body.end()) {
        if (detail->is_string())
            return json::textForm(*detail);
        if (detail->is_array() && !detail->empty())
            return joined(*detail, QStringLiteral("\n"), true);
    }
    if (const Json *message = json::firstPresent(body, {"message"}))
        return json::textForm(*message);
    if (const Json *error = json::firstPresent(body, {"error"}))
        return json::textForm(*error);
    return unknownError;
}

// Nothing means there was no errors object, while an empty errors object gives an empty list.
// {"errors":{"email":["a","b"]}} becomes the pair email and "a, b".
std::optional<ApiFieldErrors> fieldErrorsOf(const Json &body)
{
    const auto errors = body.find("errors");
    if (errors == body.end() || !errors->is_object())
        return std::nullopt;
    ApiFieldErrors fields;
    for (const auto &[name, value] : errors->items()) {
        fields.append({json::toQString(name),
                       value.is_array() ? joined(value, QStringLiteral(", "), false) : json::textForm(value)});
    }
    return fields;
}

} // namespace

const ApiException ApiException::timeout{QStringLiteral("Időtúllépés. Ellenőrizd a kapcsolatot.")};
const ApiException ApiException::badCertificate{QStringLiteral("Érvénytelen szervertanúsítvány.")};
const ApiException ApiException::cancelled{QStringLiteral("A kérés megszakadt.")};
const ApiException ApiException::connectionError{QStringLiteral("Nem sikerült elérni a szervert.")};

// The parameter has been moved from by the time _what is built, so the text is read from the
// member. This relies on message being declared before _what.
ApiException::ApiException(QString message, std::optional<int> statusCode, std::optional<ApiFieldErrors> errors)
    : message(std::move(message)), statusCode(statusCode), errors(std::move(errors)), _what(this->message.toUtf8())
{
}

std::optional<QString> ApiException::messageIn(std::exception_ptr error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.message;
    } catch (...) {
        return std::nullopt;
    }
}

ApiException ApiException::fromTransportError(const HttpError &error)
{
    switch (error.kind) {
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
        return timeout;
    case HttpErrorKind::badCertificate:
        return badCertificate;
    case HttpErrorKind::cancelled:
        return cancelled;
    case HttpErrorKind::connectionError:
        return connectionError;
    case HttpErrorKind::badResponse:
    case HttpErrorKind::unknown:
        // Only these two kinds read the response. An unknown failure may still carry one, for
        // example a 200 whose JSON did not parse.
        break;
    }

    std::optional<int> status;
    const Json *body = nullptr;
    if (error.response) {
        status = error.response->statusCode;
        if (error.response->data)
            body = &*error.response->data;
    }

    // Doubles as the mark for "no explanation found" in the 401 test below: a 401 without a body
    // ends as wrongCredentials, a 401 with {"detail":"x"} keeps "x".
    QString message = unknownError;
    std::optional<ApiFieldErrors> errors;
    if (body && body->is_object()) {
        message = messageOf(*body);
        errors = fieldErrorsOf(*body);
    }
    // A refusal without an explanation is, in practice, a sign-in with wrong credentials.
    if (status == 401 && message == unknownError)
        message = wrongCredentials;
    return ApiException(message, status, std::move(errors));
}
