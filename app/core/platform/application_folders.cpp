/*
 * Asks Qt for three standard folders once, at construction, and keeps the answers for the object's
 * lifetime.
 */
#include "core/platform/application_folders.h"

#include <QStandardPaths>

#include <stdexcept>

ApplicationFolders::ApplicationFolders()
    : _support(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
      _cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)),
      _temporary(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
{
    // Qt answers with an empty string when it cannot determine a location; one empty answer of the
    // three fails construction.
    if (_support.isEmpty() || _cache.isEmpty() || _temporary.isEmpty())
        throw std::runtime_error("the platform names no folder for support files, caches or temporary files");
}
