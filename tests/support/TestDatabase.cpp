/*
 * Creates a throwaway Firebird database by feeding SQL to isql-fb, and runs later queries against
 * it the same way. The environment decides between the embedded engine and a server, which changes
 * the folder, the connect string and how the password is passed. Failures are gathered in m_error,
 * on which isValid() rests. Two static helpers check for and run the script that controls the
 * server.
 */
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

QString serverTempRoot()
{
    // The server runs as its own user: the folder must be reachable for it. Sticky, as /tmp is,
    // so that nobody removes or renames another's test folder.
    const QString root = QStringLiteral("/tmp/kovrin-server-tests");
    // mkpath() also succeeds when the folder exists already. The mode is set separately because
    // the umask would cut bits from it at creation.
    QDir().mkpath(root);
    ::chmod(QFile::encodeName(root).constData(), 01777);
    return root;
}

} // namespace

// m_dir is declared first and so is initialised before m_server. Its initialiser therefore asks
// the environment directly, as viaServer() would read a string not yet constructed.
TestDatabase::TestDatabase(const QString& script)
    : m_dir(qEnvironmentVariableIsEmpty("KOVRIN_TEST_SERVER")
                ? QDir::tempPath() + QStringLiteral("/kovrin-XXXXXX")
                : serverTempRoot() + QStringLiteral("/db-XXXXXX")),
      m_server(qEnvironmentVariable("KOVRIN_TEST_SERVER")),
      m_password(qEnvironmentVariable("KOVRIN_TEST_PASSWORD"))
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a temporary folder");
        return;
    }
    // QTemporaryDir makes a folder for its owner only; the server's user must be able to create
    // the database file in it.
    if (viaServer())
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther);
    // Set before connectString() is called below, which builds on it.
    m_filePath = m_dir.filePath(QStringLiteral("test.fdb"));
    QString create =
        QStringLiteral("SET SQL DIALECT 3;\nCREATE DATABASE '%1' USER 'SYSDBA'%2 PAGE_SIZE 8192 "
                       "DEFAULT CHARACTER SET BIG_5;\n")
            .arg(connectString(), viaServer() ? QStringLiteral(" PASSWORD '%1'").arg(m_password) : QString());
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8")});
    isql.write(create.toUtf8());
    isql.write(script.toUtf8());
    // The leading newline keeps COMMIT apart from a script whose last line has no line end.
    isql.write("\nCOMMIT;\nEXIT;\n");
    isql.closeWriteChannel();
    // waitForFinished() is also false when isql-fb could not be started. The limit is 120000 ms,
    // two minutes.
    if (!isql.waitForFinished(120000) || isql.exitCode() != 0) {
        m_error = QStringLiteral("isql-fb failed: ") + QString::fromUtf8(isql.readAllStandardError());
        return;
    }
    // Text on standard error counts as a failure even when the exit code is 0.
    const QString err = QString::fromUtf8(isql.readAllStandardError()).trimmed();
    if (!err.isEmpty())
        m_error = QStringLiteral("isql-fb: ") + err;
}

// m_dir deletes the folder together with the database file.
TestDatabase::~TestDatabase() = default;

QString TestDatabase::connectString() const
{
    // With the server localhost and the file /tmp/x/test.fdb this gives localhost:/tmp/x/test.fdb.
    return viaServer() ? m_server + QLatin1Char(':') + m_filePath : m_filePath;
}

// Starts a new isql-fb process per call, so no session state carries over, and commits at the end.
// A failure here also turns isValid() false, as both use m_error.
QString TestDatabase::isql(const QString& sql)
{
    QStringList args{QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                     QStringLiteral("-user"), QStringLiteral("SYSDBA")};
    args << connectString();
    QProcess isql;
    if (viaServer()) {
        // isql-fb takes the password from its environment: a command line is visible to every
        // user of the machine.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ISC_PASSWORD"), m_password);
        isql.setProcessEnvironment(environment);
    }
    isql.start(QStringLiteral("isql-fb"), args);
    isql.write(sql.toUtf8());
    isql.write("\nCOMMIT;\nEXIT;\n");
    isql.closeWriteChannel();
    if (!isql.waitForFinished(120000)) {
        m_error = QStringLiteral("isql-fb did not finish");
        return {};
    }
    const QString err = QString::fromUtf8(isql.readAllStandardError()).trimmed();
    if (isql.exitCode() != 0 || !err.isEmpty()) {
        m_error = QStringLiteral("isql-fb: ") + err;
        return {};
    }
    return QString::fromUtf8(isql.readAllStandardOutput());
}

// The select comes without its semicolon, which is added here. Blank lines are dropped, so a
// failed query gives an empty list, and a value made only of spaces gives no entry.
QStringList TestDatabase::column(const QString& select)
{
    // isql prints a header, a rule of '=' and then one line per row.
    const QStringList lines =
        isql(QStringLiteral("SET LIST OFF; SET HEADING OFF;\n") + select + QLatin1Char(';'))
            .split(QLatin1Char('\n'));
    QStringList values;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        values << line.trimmed();
    }
    return values;
}

QString TestDatabase::serverControlMissing()
{
    if (qEnvironmentVariableIsEmpty("KOVRIN_TEST_SERVER"))
        return QStringLiteral(
            "no Firebird server: set KOVRIN_TEST_SERVER and KOVRIN_TEST_PASSWORD (.ci/run does)");
    if (qEnvironmentVariableIsEmpty("KOVRIN_FIREBIRD_SERVER_SCRIPT") ||
        qEnvironmentVariableIsEmpty("KOVRIN_FIREBIRD_SERVER_STATE"))
        return QStringLiteral("the test may not stop and start the server: set KOVRIN_FIREBIRD_SERVER_SCRIPT "
                              "and KOVRIN_FIREBIRD_SERVER_STATE (.ci/run does)");
    return {};
}

QString TestDatabase::controlServer(const QString& command)
{
    QProcess script;
    // Merged, so that readAll() below returns what the script wrote to either channel.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(qEnvironmentVariable("KOVRIN_FIREBIRD_SERVER_SCRIPT"),
                 {command, qEnvironmentVariable("KOVRIN_FIREBIRD_SERVER_STATE")});
    if (!script.waitForFinished(60000))
        return QStringLiteral("the server script did not finish: %1").arg(script.errorString());
    // An exit code means something only after a normal exit, so the exit status is checked first.
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return QStringLiteral("the server script failed: %1").arg(QString::fromUtf8(script.readAll()));
    return {};
}
