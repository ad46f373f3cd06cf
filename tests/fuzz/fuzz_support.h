#pragma once

// Shared by the fuzz targets: a Qt application for the event loop that QCoro::waitFor needs, the
// tests' in-memory secure store, and the two ways text reaches the client from outside.

#include "core/platform/secure_store.h"
#include "support/fake_stores.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace fuzz {

inline void initQt()
{
    // Fixed zone: a record read back must give the same local time it was written with.
    qputenv("TZ", "UTC");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A stored value as the platform hands it over: UTF-8 text decoded (invalid sequences become
// U+FFFD), or, when the first byte is odd, raw UTF-16 code units, lone surrogates included.
inline QString storedText(const uint8_t *data, size_t size)
{
    if (size == 0)
        return QString();
    if (data[0] % 2 == 0)
        return QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QString text;
    for (size_t i = 1; i + 1 < size; i += 2)
        text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
    return text;
}

// A property of the parser that does not hold: a crash for libFuzzer, with the reason.
[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

} // namespace fuzz
