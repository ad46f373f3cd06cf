#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A file that could not be written; what() says why, in the system's words.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `bytes` to `path` as a file that only its owner may read and write (0600) from its first
// byte: the bytes go into a new file beside it, created with those permissions, which is then
// renamed over `path`. A file already there is replaced whole, so neither its permissions nor its
// other hard links ever see the new bytes; a failure leaves it as it was and removes the new file.
// Throws FileWriteError.
void writeOwnerOnlyFile(const QString &path, const QByteArray &bytes);
