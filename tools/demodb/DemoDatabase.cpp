/*
 * Builds the demo database by writing SQL scripts into a temporary folder and having FirebirdTools
 * run them. make() sets the order: check the targets, create the tables and the store row, load
 * the customers in batches, read the result back, then rename the file into place and write the
 * settings last. Every step works from m_options, whose paths are absolute from the constructor
 * on. fillCustomers() hands the last customer's name, as stored, to verify(), which compares it
 * with what the database returns. A step that fails throws, and PartialFile then removes the
 * unfinished file.
 */
#include "DemoDatabase.h"

#include "CustomerGenerator.h"
#include "FirebirdTools.h"
#include "SettingsFiles.h"
#include "SqlWriter.h"
#include "Tables.h"

#include "core/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <filesystem>
#include <system_error>

namespace demodb {
namespace {

// Rows per isql-fb run and per transaction. Bigger batches gain little and cost disk space
// for the script.
constexpr int kCustomersPerBatch = 10000;
constexpr int kCustomersPerCommit = 5000;

// Truncate matters because fillCustomers() uses the same file name for each batch: without it,
// rows of a longer earlier batch would stay behind the new ones. The file is closed on return, so
// isql-fb starts on a complete script.
void writeScript(const QString& path, const QString& sql)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw kovrin::Exception(
            QStringLiteral("cannot write the SQL script %1: %2").arg(path, file.errorString()));
    }
    const QByteArray utf8 = sql.toUtf8();
    // write() may only fill a buffer, so a full disk can show up as late as flush(). Checking both
    // keeps a cut-off script from being run.
    if (file.write(utf8) != utf8.size() || !file.flush()) {
        throw kovrin::Exception(
            QStringLiteral("cannot write the SQL script %1: %2").arg(path, file.errorString()));
    }
}

// The program opens a local database with the embedded engine, whose page cache then lives in
// the program. The program reads a table once per query and writes single rows: 256 pages
// (2 MB) serve it as well as the engine's default of 16 MB, which would weigh as much as a
// tenth of a large customer list. The setting is kept in the database's header.
constexpr int kPageBuffers = 256;

// Qt::endl flushes, so progress shows at once even when the output goes to a pipe.
void say(const QString& line)
{
    QTextStream(stdout) << line << Qt::endl;
}

/// Removes the half-made database unless it was handed over.
class PartialFile
{
public:
    explicit PartialFile(QString path) : m_path(std::move(path)) {}
    // Also runs while an exception unwinds make(), which is how a failed load or check leaves no
    // file behind. An empty path means there is nothing to remove.
    ~PartialFile()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    // A copy would delete the file when it went out of scope, while the other object still relied
    // on it.
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const QString& path() const { return m_path; }
    // To be called only after the file has been renamed; called earlier, a later failure would
    // leave the temporary file on disk.
    void release() { m_path.clear(); }

private:
    QString m_path;
};

} // namespace

// The settings file records the database path and may be read from another working directory, so
// relative paths are resolved here. An empty settingsDir stays empty, because the other methods
// take that as "write no settings".
DemoDatabase::DemoDatabase(Options options) : m_options(std::move(options))
{
    m_options.databasePath = QFileInfo(m_options.databasePath).absoluteFilePath();
    if (!m_options.settingsDir.isEmpty())
        m_options.settingsDir = QFileInfo(m_options.settingsDir).absoluteFilePath();
}

// Runs before anything is built, so a refused run costs no loading time. The folder test applies
// even with --force, since a folder cannot be replaced by a file. mkpath() comes last so that a
// refusal makes no new folders; it also succeeds when the folder is already there.
void DemoDatabase::checkTargets() const
{
    const QFileInfo target(m_options.databasePath);
    if (target.exists() && !m_options.force) {
        throw kovrin::Exception(QStringLiteral("%1 already exists; use --force to replace it")
                                    .arg(QDir::toNativeSeparators(target.filePath())));
    }
    if (target.isDir())
        throw kovrin::Exception(QStringLiteral("%1 is a folder").arg(target.filePath()));
    checkSettingsTargets();
    if (!QDir().mkpath(target.absolutePath()))
        throw kovrin::Exception(QStringLiteral("cannot make the folder %1").arg(target.absolutePath()));
}

void DemoDatabase::checkSettingsTargets() const
{
    // A site's settings may name its real database: they are only replaced when asked to.
    if (m_options.settingsDir.isEmpty() || m_options.force)
        return;
    const QStringList existing = SettingsFiles::existing(m_options.settingsDir, settingsFiles());
    if (!existing.isEmpty()) {
        throw kovrin::Exception(
            QStringLiteral("%1 already %2; use --force to replace it")
                .arg(existing.join(QStringLiteral(" and ")),
                     existing.size() > 1 ? QStringLiteral("exist") : QStringLiteral("exists")));
    }
}

// The connection file is written before registerForUser() names it, so a failed write leaves the
// account's settings pointing where they did.
void DemoDatabase::writeSettings() const
{
    if (m_options.settingsDir.isEmpty())
        return;
    SettingsFiles::write(m_options.settingsDir, m_options.databasePath, m_options.server, m_options.password,
                         settingsFiles());
    if (!m_options.forUser) {
        say(QStringLiteral("Wrote %1 and %2 in %3.")
                .arg(SettingsFiles::connectionFileName(), SettingsFiles::driverFileName(),
                     m_options.settingsDir));
        return;
    }
    const QString connectionFile = QDir(m_options.settingsDir).filePath(SettingsFiles::connectionFileName());
    const QString registry = SettingsFiles::registerForUser(connectionFile);
    say(QStringLiteral(
            "Wrote %1; the program reads it for this account (\"Connection Registry File\" in %2).")
            .arg(connectionFile, registry));
}

// Both the check for existing files and the writing ask here, so the files that are checked are
// the ones that get replaced.
SettingsFiles::Which DemoDatabase::settingsFiles() const
{
    return m_options.forUser ? SettingsFiles::Which::ConnectionOnly : SettingsFiles::Which::Both;
}

void DemoDatabase::make()
{
    if (m_options.settingsOnly) {
        // A server's database lies on the server, not necessarily here.
        if (m_options.server.isEmpty() && !QFileInfo(m_options.databasePath).isFile())
            throw kovrin::Exception(
                QStringLiteral("there is no database file %1").arg(m_options.databasePath));
        checkSettingsTargets();
        writeSettings();
        return;
    }
    checkTargets();

    // The folder and the scripts in it are deleted when scriptDir goes out of scope, on success
    // and on failure.
    QTemporaryDir scriptDir(QDir::tempPath() + QStringLiteral("/kovrin-demodb-XXXXXX"));
    if (!scriptDir.isValid())
        throw kovrin::Exception(
            QStringLiteral("cannot make a temporary folder: %1").arg(scriptDir.errorString()));

    const QFileInfo target(m_options.databasePath);
    // The temporary file lies in the target's own folder because a rename cannot cross file
    // systems. The process number keeps two runs at once apart: demo.fdb in process 4321 is built
    // as .demo.fdb.part-4321.
    PartialFile partial(target.absoluteDir().filePath(
        QStringLiteral(".%1.part-%2").arg(target.fileName()).arg(QCoreApplication::applicationPid())));
    // A killed run may have left a file under the same process number, and CREATE DATABASE refuses
    // a file that exists.
    QFile::remove(partial.path());

    QElapsedTimer timer;
    timer.start();
    create(partial.path(), scriptDir.path());
    // Loading with synchronous writes would wait for the disk at every page the cache gives up;
    // the database is not handed over before they are back on.
    FirebirdTools::setForcedWrites(partial.path(), false);
    const QString lastName = fillCustomers(partial.path(), scriptDir.path());
    FirebirdTools::setForcedWrites(partial.path(), true);
    // The time covers creating, loading and both gfix calls, but not the check that follows.
    const double seconds = double(timer.elapsed()) / 1000.0;
    say(QStringLiteral("Added %1 customers and 1 store in %2 s (%3 customers/s).")
            .arg(m_options.customerCount)
            .arg(seconds, 0, 'f', 1)
            .arg(seconds > 0 ? qRound(m_options.customerCount / seconds) : 0));
    // Checked while still under the temporary name: if verify() throws, an old database at the
    // target has not been touched.
    verify(partial.path(), lastName, scriptDir.path());
    FirebirdTools::setPageBuffers(partial.path(), kPageBuffers);

    // Replaces an old database in one step (there is one only with --force).
    std::error_code error;
    // QFile::rename() refuses to overwrite an existing file, while this call replaces it. The
    // error_code form returns the failure, so it can be reported as a kovrin::Exception like the
    // others.
    std::filesystem::rename(QFile::encodeName(partial.path()).toStdString(),
                            QFile::encodeName(m_options.databasePath).toStdString(), error);
    if (error) {
        throw kovrin::Exception(QStringLiteral("cannot move the new database to %1: %2")
                                    .arg(m_options.databasePath, QString::fromStdString(error.message())));
    }
    // From here on the database is finished: if writeSettings() throws, the new database stays in
    // place.
    partial.release();
    say(QStringLiteral("Made %1.").arg(m_options.databasePath));

    writeSettings();
}

// The script runs without a database argument because its own CREATE DATABASE makes the file and
// connects to it. Firebird takes rows for a new table only once its definition is committed, hence
// the COMMIT between the tables and the store row.
void DemoDatabase::create(const QString& path, const QString& scriptDir)
{
    // The page size and kPageBuffers belong together: 256 pages of 8192 bytes make the 2 MB cache,
    // so changing one changes the memory used.
    QString sql =
        QStringLiteral("SET SQL DIALECT 3;\n"
                       "CREATE DATABASE %1 USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET BIG_5;\n")
            .arg(SqlWriter::quoted(path));
    sql += createTableSql("CUSTOMER", customerColumns(), "CUST_ID");
    sql += createTableSql("STORE_CHOISE", storeColumns());
    sql += QStringLiteral("COMMIT;\n");
    sql += SqlWriter::insert("STORE_CHOISE", storeColumns(), storeRow());
    sql += QStringLiteral("COMMIT;\n");

    const QString script = QDir(scriptDir).filePath(QStringLiteral("create.sql"));
    writeScript(script, sql);
    // The message names the final path, not the temporary one, as that is the name the user gave.
    FirebirdTools::runScript(script, {},
                             QStringLiteral("creating the database %1").arg(m_options.databasePath));
}

// Returns the last customer's name as the column holds it, or an empty string when no customers
// are asked for. Each batch is its own isql-fb run, and one generator serves them all, so
// numbering and random sequence carry on across batches.
QString DemoDatabase::fillCustomers(const QString& path, const QString& scriptDir)
{
    const auto columns = customerColumns();
    // Must follow the order of customerColumns(), which is also the order of the generator's rows.
    // At an index whose value is not text, std::get below would throw.
    const auto nameColumn = 3; // CUST_NAME
    CustomerGenerator generator(m_options.seed);
    QString lastName;
    const QString script = QDir(scriptDir).filePath(QStringLiteral("customers.sql"));

    for (int done = 0; done < m_options.customerCount;) {
        // The last batch takes the remainder: 25000 customers load as 10000, 10000 and 5000.
        const int batch = qMin(kCustomersPerBatch, m_options.customerCount - done);
        QString sql;
        // An estimate of the characters per row that avoids repeated regrowth; longer rows still
        // fit, as the string grows when needed.
        sql.reserve(batch * 1200);
        for (int i = 1; i <= batch; ++i) {
            const Row row = generator.next();
            sql += SqlWriter::insert("CUSTOMER", columns, row);
            // A batch of 7000 commits after rows 5000 and 7000. The second condition keeps the
            // rows past the last multiple from staying uncommitted.
            if (i % kCustomersPerCommit == 0 || i == batch)
                sql += QStringLiteral("COMMIT;\n");
            // True for the very last row only. fitText() shortens the name just as literal() does
            // for the script, so verify() compares with the stored text and not the generated one.
            if (done + i == m_options.customerCount)
                lastName = SqlWriter::fitText(columns[nameColumn], std::get<QString>(row[nameColumn]));
        }
        writeScript(script, sql);
        FirebirdTools::runScript(script, path,
                                 QStringLiteral("adding customers %1 to %2").arg(done + 1).arg(done + batch));
        done += batch;
        if (m_options.customerCount > kCustomersPerBatch)
            say(QStringLiteral("%1 of %2 customers").arg(done).arg(m_options.customerCount));
    }
    return lastName;
}

// Asks all its questions in one script. Each AS name in the queries is the key that expect() looks
// up later, so the two must be changed together.
void DemoDatabase::verify(const QString& path, const QString& lastCustomerName,
                          const QString& scriptDir) const
{
    QString sql = QStringLiteral(
        "SET LIST ON;\n"
        "SELECT TRIM(RDB$CHARACTER_SET_NAME) AS CHARSET FROM RDB$DATABASE;\n"
        "SELECT COUNT(*) AS CUSTOMERS FROM CUSTOMER;\n"
        "SELECT COUNT(*) AS SELECTED FROM CUSTOMER WHERE SELECT_YN = 'Y';\n"
        "SELECT COUNT(*) AS STORES FROM STORE_CHOISE;\n"
        "SELECT COUNT(*) AS CUSTOMER_COLUMNS FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CUSTOMER';\n"
        "SELECT COUNT(*) AS STORE_COLUMNS FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
        "'STORE_CHOISE';\n");
    // Customer numbers start at 1, so the last one equals the count. The padding is a minimum
    // width: 300 gives C000300, and 1000000 gives C1000000.
    const QString lastId = QStringLiteral("C%1").arg(m_options.customerCount, 6, 10, QLatin1Char('0'));
    if (m_options.customerCount > 0)
        sql += QStringLiteral("SELECT CUST_NAME AS LAST_NAME FROM CUSTOMER WHERE CUST_ID = %1;\n")
                   .arg(SqlWriter::quoted(lastId));

    const QString script = QDir(scriptDir).filePath(QStringLiteral("verify.sql"));
    writeScript(script, sql);
    const QString output =
        FirebirdTools::runScript(script, path, QStringLiteral("checking the new database"));

    // SET LIST ON prints one "NAME   value" line per column.
    QHash<QString, QString> found;
    // A line is split at its first blank: "CUSTOMERS   300" becomes key CUSTOMERS with value 300,
    // and blanks inside a value are kept. Empty lines and lines with a single word are skipped.
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        const qsizetype gap = trimmed.indexOf(QLatin1Char(' '));
        if (gap > 0)
            found.insert(trimmed.left(gap), trimmed.mid(gap).trimmed());
    }

    QStringList problems;
    // A key that was not printed reads as an empty string and so counts as a mismatch. Problems
    // are collected rather than thrown one by one, so the message shows all differences together.
    auto expect = [&](const QString& key, const QString& wanted) {
        if (found.value(key) != wanted)
            problems << QStringLiteral("%1 is \"%2\", expected \"%3\"").arg(key, found.value(key), wanted);
    };
    expect(QStringLiteral("CHARSET"), QStringLiteral("BIG_5"));
    expect(QStringLiteral("CUSTOMERS"), QString::number(m_options.customerCount));
    expect(QStringLiteral("SELECTED"), QStringLiteral("0"));
    expect(QStringLiteral("STORES"), QStringLiteral("1"));
    expect(QStringLiteral("CUSTOMER_COLUMNS"), QString::number(customerColumns().size()));
    expect(QStringLiteral("STORE_COLUMNS"), QString::number(storeColumns().size()));
    if (m_options.customerCount > 0)
        expect(QStringLiteral("LAST_NAME"), lastCustomerName);
    if (!problems.isEmpty()) {
        throw kovrin::Exception(QStringLiteral("the new database is not as it should be: %1")
                                    .arg(problems.join(QStringLiteral("; "))));
    }
    QString checked = QStringLiteral("Checked: character set BIG_5, %1 customers (none selected), 1 store")
                          .arg(m_options.customerCount);
    if (m_options.customerCount > 0)
        checked += QStringLiteral("; customer %1 reads back as %2").arg(lastId, lastCustomerName);
    say(checked + QLatin1Char('.'));
}

} // namespace demodb
