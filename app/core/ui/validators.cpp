/*
 * Checks form values and returns the translated message of the first rule broken, or nothing when
 * the value passes. The email and required checks look at trimmed text, the two password checks at
 * the text as typed.
 */
#include "core/ui/validators.h"

#include "core/localization/app_localizations.h"

#include <QRegularExpression>

namespace {

// \w spelled out: without Unicode mode it means ASCII letters, digits and underscore only.
// \z instead of $: the end of the text, not before a final line break.
const QRegularExpression &_emailRegex()
{
    static const QRegularExpression regex(
        QStringLiteral(R"(^[A-Za-z0-9_.\-+]+@([A-Za-z0-9_\-]+\.)+[A-Za-z0-9_\-]{2,}\z)"));
    return regex;
}

bool isWhitespace(QChar c)
{
    // QChar::isSpace covers Unicode White_Space; the byte-order mark is trimmed as well.
    return c.isSpace() || c == QChar(0xFEFF);
}

} // namespace

// For "  a b " the bounds become 2 and 5, giving "a b". In an all-blank text start meets end and
// the result is empty.
QString trimWhitespace(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhitespace(text.at(start)))
        ++start;
    while (end > start && isWhitespace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

std::optional<QString> Validators::email(const std::optional<QString> &value, const AppLocalizations &l10n)
{
    // Only this copy is trimmed, so callers that need the address as checked must trim it
    // themselves.
    const QString trimmed = trimWhitespace(value.value_or(QString()));
    if (trimmed.isEmpty())
        return l10n.t(QStringLiteral("validators.emailRequired"));
    if (!_emailRegex().match(trimmed).hasMatch())
        return l10n.t(QStringLiteral("validators.emailInvalid"));
    return std::nullopt;
}

std::optional<QString> Validators::password(const std::optional<QString> &value, const AppLocalizations &l10n)
{
    const QString text = value.value_or(QString());
    if (text.isEmpty())
        return l10n.t(QStringLiteral("validators.passwordRequired"));
    // Eight blanks pass, and so do four emoji that take two units each.
    if (text.size() < minPasswordLength)
        return l10n.t(QStringLiteral("validators.passwordLength"));
    return std::nullopt;
}

std::optional<QString> Validators::confirmPassword(const std::optional<QString> &value, const QString &password,
                                                   const AppLocalizations &l10n)
{
    // Two empty texts match; rejecting an empty password is left to password().
    if (value.value_or(QString()) != password)
        return l10n.t(QStringLiteral("validators.passwordMismatch"));
    return std::nullopt;
}

std::optional<QString> Validators::requiredField(const std::optional<QString> &value, const AppLocalizations &l10n,
                                                 const QString &label)
{
    if (trimWhitespace(value.value_or(QString())).isEmpty())
        return l10n.format(QStringLiteral("validators.required"), {{QStringLiteral("label"), label}});
    return std::nullopt;
}
