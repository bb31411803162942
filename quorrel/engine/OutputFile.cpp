#include "quorrel/engine/OutputFile.h"

#include "quorrel/engine/Quoted.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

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

// Writes straight to a file descriptor, each write checked and the first failure's errno kept.
class DescriptorDevice : public QIODevice
{
public:
    explicit DescriptorDevice(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    int failure() const { return m_failure; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 left = size;
        while (left > 0 && m_failure == 0) {
            const ssize_t written = ::write(m_fd, data, std::size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                m_failure = written < 0 ? errno : ENOSPC;
                setErrorString(systemReason(m_failure));
                return -1;
            }
            data += written;
            left -= written;
        }
        return m_failure == 0 ? size : -1;
    }

private:
    int m_fd;
    int m_failure = 0;
};

} // namespace

OutputFile::OutputFile(const QString& path, const QString& what) : m_path(path), m_what(what)
{
    const QFileInfo target(path);
    // A device or a pipe would be replaced by the rename, or block a write: only files are written.
    if (target.exists() && !target.isFile())
        throw failure(target.isDir() ? QStringLiteral("it is a folder")
                                     : QStringLiteral("it is not a regular file"));

    m_partName = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                   QStringLiteral(".XXXXXX"));
    m_fd = ::mkostemp(m_partName.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw failure(systemReason(errno));
    m_device = std::make_unique<DescriptorDevice>(m_fd);
    if (::fchmod(m_fd, permissionsFor(QFile::encodeName(target.absoluteFilePath()))) != 0) {
        const Error error = failure(systemReason(errno));
        discard(); // a constructor that throws has no destructor run
        throw error;
    }
}

OutputFile::~OutputFile()
{
    if (!m_renamed)
        discard();
}

void OutputFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    ::unlink(m_partName.constData());
}

Error OutputFile::failure(const QString& reason) const
{
    return Error(QStringLiteral("%1: the %2 cannot be written (%3)")
                     .arg(shownPath(QDir::toNativeSeparators(m_path)), m_what, reason));
}

void OutputFile::finish()
{
    if (const int error = static_cast<DescriptorDevice&>(*m_device).failure())
        throw failure(systemReason(error));
    // Some file systems report a lack of space only when the data reaches the disk.
    if (::fsync(m_fd) != 0)
        throw failure(systemReason(errno));
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        throw failure(systemReason(errno));
    const QFileInfo target(m_path);
    if (::rename(m_partName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw failure(systemReason(errno));
    m_renamed = true;
    // The rename itself reaches the disk with the folder's entry.
    const int folderFd =
        ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

void OutputFile::write(const QString& path, const QByteArray& content, const QString& what)
{
    OutputFile file(path, what);
    if (file.device().write(content) != content.size())
        throw file.failure(file.device().errorString());
    file.finish();
}

} // namespace quorrel
