/*
 * Loads a regular file whole into memory under a size limit, or says in words why it cannot. Both
 * entry points judge the file's mode by one helper, so their refusals read alike. The check by
 * path opens nothing; the read opens first and then examines the descriptor, so the kind and size
 * checked belong to the file being read.
 */
#include "exchange/InputFile.h"

#include "exchange/ExchangeError.h"
#include "exchange/Quoted.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace exchange {

namespace {

QString kindRefusal(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device, not a file");
    return QStringLiteral("is a pipe or socket, not a file");
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString InputFile::refusal(const QString& path)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so a link to a regular file passes. ENOTDIR means a parent in
    // the path is not a folder.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? QStringLiteral("does not exist")
                   : QStringLiteral("cannot be read (%1)").arg(systemReason(errno));
    return kindRefusal(info.st_mode);
}

QByteArray InputFile::read(const QString& path, qint64 maxBytes, const QString& what)
{
    auto fail = [&](const QString& why) {
        return Error(QStringLiteral("%1: %2 %3").arg(shownPath(path), what, why));
    };
    // Without O_NONBLOCK, opening a pipe waits for a writer that never comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw fail(errno == ENOENT ? QStringLiteral("does not exist")
                                   : QStringLiteral("cannot be read (%1)").arg(systemReason(errno)));
    // Closes the descriptor on every way out, including the throws below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        throw fail(QStringLiteral("cannot be read (%1)").arg(systemReason(errno)));
    if (const QString refused = kindRefusal(info.st_mode); !refused.isEmpty())
        throw fail(refused);
    // Checked before the buffer is allocated; a size equal to maxBytes passes.
    if (info.st_size > maxBytes)
        throw fail(QStringLiteral("is too large (%1 bytes; at most %2)").arg(info.st_size).arg(maxBytes));
    QByteArray content(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    // One read may return less than asked: of 10 bytes, 6 may come first, then 4 at offset 6.
    while (done < content.size()) {
        const ssize_t n = ::read(fd, content.data() + done, std::size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw fail(QStringLiteral("cannot be read (%1)").arg(systemReason(errno)));
        if (n == 0)
            break; // shrank meanwhile
        done += n;
    }
    // Cuts off the uninitialized tail when the file ended early.
    content.truncate(done);
    return content;
}

} // namespace exchange
