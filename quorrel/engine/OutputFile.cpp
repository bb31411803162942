#include "quorrel/engine/OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorrel {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Permissions for the new file: those of the file it replaces, else what the umask allows.
mode_t permissionsFor(const QByteArray& path)
{
    struct stat old
    {
    };
    if (::stat(path.constData(), &old) == 0)
        return old.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void OutputFile::write(const QString& path, const QByteArray& content, const QString& what)
{
    auto fail = [&](const QString& reason) {
        return Error(QStringLiteral("%1: the %2 cannot be written (%3)")
                         .arg(QDir::toNativeSeparators(path), what, reason));
    };
    const QFileInfo target(path);
    // A device or a pipe would be replaced by the rename, or block a write: only files are written.
    if (target.exists() && !target.isFile())
        throw fail(target.isDir() ? QStringLiteral("it is a folder")
                                  : QStringLiteral("it is not a regular file"));

    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    QByteArray partName = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                            QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(partName.data(), O_CLOEXEC);
    if (fd < 0)
        throw fail(systemReason(errno));
    bool open = true;
    bool renamed = false;
    const auto cleanUp = qScopeGuard([&] {
        if (open)
            ::close(fd);
        if (!renamed)
            ::unlink(partName.constData());
    });
    if (::fchmod(fd, permissionsFor(finalName)) != 0)
        throw fail(systemReason(errno));
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw fail(systemReason(written < 0 ? errno : ENOSPC));
        data += written;
        left -= written;
    }
    // Some file systems report a lack of space only when the data reaches the disk.
    if (::fsync(fd) != 0)
        throw fail(systemReason(errno));
    open = false;
    if (::close(fd) != 0)
        throw fail(systemReason(errno));
    if (::rename(partName.constData(), finalName.constData()) != 0)
        throw fail(systemReason(errno));
    renamed = true;
    // The rename itself reaches the disk with the folder's entry.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

} // namespace quorrel
