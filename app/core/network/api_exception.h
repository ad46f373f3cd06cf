#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <exception>
#include <optional>

class HttpError;

// Per-field messages of an error body, in the order the server listed the fields.
using ApiFieldErrors = QList<QPair<QString, QString>>;

// The one error type of failed API calls. `message` is shown to the user unchanged.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt,
                          std::optional<ApiFieldErrors> errors = std::nullopt);

    const char *what() const noexcept override { return _what.constData(); }

    QString message;
    std::optional<int> statusCode;       // none for failures without a response
    std::optional<ApiFieldErrors> errors;  // none when the body had no `errors` object

    // The failures that never reach the server's answer.
    static const ApiException timeout;
    static const ApiException badCertificate;
    static const ApiException cancelled;
    static const ApiException connectionError;

    // What the user is told about a failure the HTTP client reported.
    static ApiException fromTransportError(const HttpError &error);

    // The message of `error` when it is an ApiException; nothing for any other failure, which
    // the caller names itself (or lets through).
    static std::optional<QString> messageIn(std::exception_ptr error);

private:
    QByteArray _what;
};
