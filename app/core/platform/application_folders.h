#pragma once

#include <QString>

// The folders of this installation: where it may keep support files, caches and temporary files.
// The client's own state lives in the secure store, not in files; these are for features that need
// a file on disk. Constructing it fails when the platform names no folder for support files.
class ApplicationFolders {
public:
    ApplicationFolders();

    QString supportFolder() const { return _support; }
    QString cacheFolder() const { return _cache; }
    QString temporaryFolder() const { return _temporary; }

private:
    QString _support;
    QString _cache;
    QString _temporary;
};
