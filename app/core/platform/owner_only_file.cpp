#include "core/platform/owner_only_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &path, const char *step, int error)
{
    throw FileWriteError(QStringLiteral("%1 %2: %3").arg(QLatin1String(step), path, QString::fromLocal8Bit(std::strerror(error)))
                             .toStdString());
}

// The new file: removed again unless it was renamed into place.
class NewFile {
public:
    explicit NewFile(const QString &besides)
    {
        // mkstemp creates the file exclusively, with permissions 0600 less the umask.
        _name = QFile::encodeName(QFileInfo(besides).absolutePath() + QStringLiteral("/.")
                                  + QFileInfo(besides).fileName() + QStringLiteral(".XXXXXX"));
        _fd = ::mkstemp(_name.data());
        if (_fd < 0)
            fail(besides, "Cannot create a file beside", errno);
    }
    ~NewFile()
    {
        if (_fd >= 0)
            ::close(_fd);
        if (!_placed)
            ::unlink(_name.constData());
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    int fd() const { return _fd; }
    const char *name() const { return _name.constData(); }
    int close()
    {
        const int result = ::close(_fd);
        _fd = -1;
        return result;
    }
    void placed() { _placed = true; }

private:
    QByteArray _name;
    int _fd = -1;
    bool _placed = false;
};

} // namespace

void writeOwnerOnlyFile(const QString &path, const QByteArray &bytes)
{
    NewFile file(path);
    // Explicit, whatever the platform's mkstemp did: the owner reads and writes, nobody else.
    if (::fchmod(file.fd(), S_IRUSR | S_IWUSR) != 0)
        fail(path, "Cannot restrict the permissions of", errno);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.fd(), bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(path, "Cannot write", n < 0 ? errno : EIO);
        written += n;
    }
    // On the disk before it takes the name: a crash leaves the old file or the whole new one.
    if (::fsync(file.fd()) != 0)
        fail(path, "Cannot write", errno);
    if (file.close() != 0)
        fail(path, "Cannot write", errno);
    if (std::rename(file.name(), QFile::encodeName(path).constData()) != 0)
        fail(path, "Cannot replace", errno);
    file.placed();
}
