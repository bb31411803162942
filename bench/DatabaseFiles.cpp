/*
 * Makes a sibling of a database file, by copying it or by running the demo tool, and then gives it
 * the group and permissions of the original. Both ways build the name first, remove a file that
 * already bears it, and set access last, once the new file exists. Failing to make the file
 * throws; failing to set the group just prints a line.
 */
#include "DatabaseFiles.h"

#include "BenchReport.h"
#include "core/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace DatabaseFiles {
namespace {

QString besidePath(const QString& database, const QString& suffix)
{
    // Only the last extension is dropped: demo.v2.fdb with the suffix bench becomes
    // demo.v2-bench.fdb.
    const QFileInfo original(database);
    return original.absolutePath() + QLatin1Char('/') + original.completeBaseName() + QLatin1Char('-') +
           suffix + QStringLiteral(".fdb");
}

void accessLike(const QString& file, const QString& original)
{
    // An owner of -1 tells chown to leave the owner as it is and change the group alone.
    struct stat info;
    const QByteArray from = QFile::encodeName(original);
    const QByteArray to = QFile::encodeName(file);
    // Only a server needs the group; embedded runs go on without it.
    if (::stat(from.constData(), &info) != 0 || ::chown(to.constData(), uid_t(-1), info.st_gid) != 0)
        BenchReport::line(QStringLiteral("(%1 keeps the group of its maker)").arg(file));
    QFile::setPermissions(file, QFile::permissions(original));
}

} // namespace

QString copyBeside(const QString& database, const QString& suffix)
{
    const QString copy = besidePath(database, suffix);
    // QFile::copy refuses to overwrite, so an older copy has to go first.
    QFile::remove(copy);
    if (!QFile::copy(database, copy))
        throw kovrin::Exception(QStringLiteral("cannot copy %1 to %2").arg(database, copy));
    accessLike(copy, database);
    return copy;
}

QString withoutCustomersBeside(const QString& database, const QString& suffix, const QString& demodbTool)
{
    const QString path = besidePath(database, suffix);
    QFile::remove(path);
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(demodbTool,
               {QStringLiteral("--database"), path, QStringLiteral("--count"), QStringLiteral("0")});
    // The wait also returns false when the tool cannot start. If ten minutes pass, the QProcess
    // destructor kills the tool as the exception leaves.
    if (!tool.waitForFinished(10 * 60 * 1000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        throw kovrin::Exception(QStringLiteral("cannot make the database without customers %1: %2")
                                    .arg(path, QString::fromUtf8(tool.readAll()).trimmed()));
    accessLike(path, database);
    return path;
}

} // namespace DatabaseFiles
