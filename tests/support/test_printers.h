#pragma once

// Readable QCOMPARE failure messages for the optional values the client passes around.
// Include before the first QCOMPARE of such a value.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QtTest>

#include <optional>

namespace QTest {

template<>
inline char *toString(const std::optional<QString> &value)
{
    return qstrdup(value ? qPrintable(QLatin1Char('"') + *value + QLatin1Char('"')) : "nothing");
}

template<>
inline char *toString(const std::optional<QDateTime> &value)
{
    return qstrdup(value ? qPrintable(value->toOffsetFromUtc(value->offsetFromUtc()).toString(Qt::ISODateWithMs))
                         : "nothing");
}

template<>
inline char *toString(const std::optional<QLocale> &value)
{
    return qstrdup(value ? qPrintable(value->name()) : "nothing");
}

} // namespace QTest
