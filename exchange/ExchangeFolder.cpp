/*
 * Chooses the folder for the exchange files and, where that is the user's own folder, creates and
 * checks it. of() only decides and changes nothing on disk; prepare() takes its answer from of()
 * and goes further only when that is not the program folder, so both follow one rule.
 */
#include "exchange/ExchangeFolder.h"

#include "exchange/ExchangeError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace exchange::ExchangeFolder {
namespace {

QString withSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool programFolderKeepsFiles(const QString& programFolder)
{
    // The marker's name is appended directly, so programFolder must end with a separator.
    const QFileInfo folder(programFolder);
    return folder.isDir() && folder.isWritable() && !QFileInfo::exists(programFolder + sharedMarker());
}

// $XDG_RUNTIME_DIR counts only as the session manager makes it: an absolute path to a folder of
// this user's own.
QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return {};
    struct stat info
    {
    };
    // stat follows a link, so the folder it leads to is what must belong to this user.
    if (::stat(QFile::encodeName(runtime).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return {};
    return runtime;
}

QString userFolder()
{
    QString base = runtimeFolder();
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return withSeparator(base) + QStringLiteral("kovrin/");
}

// Reads errno, so call it straight after the failed system call.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString sharedMarker()
{
    return QStringLiteral(KOVRIN_SHARED_FOLDER_MARKER);
}

QString of(const QString& programFolder)
{
    return programFolderKeepsFiles(programFolder) ? programFolder : userFolder();
}

QString prepare(const QString& programFolder)
{
    const QString folder = of(programFolder);
    if (folder == programFolder)
        return folder;

    // The trailing separator must go: with it, lstat below would follow a link instead of
    // reporting the link itself.
    const QByteArray path = QFile::encodeName(folder.chopped(1));
    // Only the parent is made here, leaving the last folder to mkdir, which asks for mode 0700
    // from the start.
    if (!QDir().mkpath(QFileInfo(folder.chopped(1)).path()))
        throw Error(QStringLiteral("Cannot create folder \"%1\".").arg(QFileInfo(folder.chopped(1)).path()));
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw Error(QStringLiteral("Cannot create folder \"%1\". %2").arg(folder, systemReason()));

    // An existing one is checked without following a link: it must be this user's own folder.
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0)
        throw Error(QStringLiteral("Cannot create folder \"%1\". %2").arg(folder, systemReason()));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw Error(QStringLiteral("\"%1\" is not a folder of this user's own.").arg(folder));
    // An existing folder with, say, mode 0755 is narrowed to 0700 rather than refused.
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        throw Error(QStringLiteral("Cannot keep others out of \"%1\". %2").arg(folder, systemReason()));
    return folder;
}

} // namespace exchange::ExchangeFolder
