/*
 * Runs the demo database tool as a separate process and checks what it leaves on disk. Each test
 * points the tool at a temporary folder, through arguments or through environment variables, and
 * then looks at the exit code, the merged output, the text of the settings files and their
 * permission bits. The tests share no state, so their order does not matter. The tool's path comes
 * in as the macro KOVRIN_DEMODB, which the build has to define.
 */
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Mode 0600. Qt also reports the current user's rights in separate User flags, so those have to be
// masked out of a value before it is compared with this one.
const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

/// Runs the demo database tool as a user's shell would (umask 022), with ISC_PASSWORD set
/// when password is not empty and the variables of `home` set; returns its exit code, or -1 when
/// it did not run.
int runTool(const QStringList& args, const QString& password, QString* output,
            const QProcessEnvironment& home = {})
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(home);
    // Removed after home is merged in, so a password set in the tester's own shell cannot reach a
    // run that is meant to have none.
    environment.remove(QStringLiteral("ISC_PASSWORD"));
    if (!password.isEmpty())
        environment.insert(QStringLiteral("ISC_PASSWORD"), password);
    tool.setProcessEnvironment(environment);
    // The modifier runs in the child before the tool starts, so the test process keeps its own
    // umask. Under 022 a file created with mode 0666 ends up as 0644, which lets the tests tell a
    // deliberate 0600 from an inherited restriction.
    tool.setChildProcessModifier([] { ::umask(022); });
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(KOVRIN_DEMODB), args);
    // Covers a tool that could not be started and one still running after 60 seconds; output is
    // left untouched in both cases. A crash also gives -1, but only after output has been filled.
    if (!tool.waitForFinished(60000))
        return -1;
    *output = QString::fromUtf8(tool.readAll());
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// A file that cannot be opened gives the same empty string as an empty file; the callers look for
// a line in the text, so both fail their checks.
QString contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestDemoDb : public QObject
{
    Q_OBJECT

private slots:
    void settingsWithAPasswordAreTheOwnersOnly_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("ownerOnly");
        QTest::newRow("embedded, no password")
            << QString() << QString() << QStringLiteral("%1/demo.fdb") << false;
        QTest::newRow("server with a password") << QStringLiteral("dbhost") << QStringLiteral("Site-Secret-7")
                                                << QStringLiteral("dbhost:%1/demo.fdb") << true;
        QTest::newRow("server without a password")
            << QStringLiteral("dbhost") << QString() << QStringLiteral("dbhost:%1/demo.fdb") << false;
    }
    void settingsWithAPasswordAreTheOwnersOnly()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(bool, ownerOnly);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString demo = dir.filePath(QStringLiteral("demo.fdb"));
        QFile placeholder(demo); // --settings-only wants an existing file for the embedded engine
        QVERIFY(placeholder.open(QIODevice::WriteOnly));
        placeholder.close();
        const QString connections = dir.filePath(QStringLiteral("dbxconnections.ini"));
        // An older file, readable by all, is replaced.
        QFile old(connections);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Tolmar]\n");
        old.close();
        // Mode 0644, so the row with a password also shows that the old file's mode is not carried
        // over to the new one.
        QVERIFY(
            QFile::setPermissions(connections, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));

        QStringList args{QStringLiteral("--settings-only"),
                         QStringLiteral("--database"),
                         demo,
                         QStringLiteral("--settings-dir"),
                         dir.path(),
                         QStringLiteral("--force")};
        if (!server.isEmpty())
            args << QStringLiteral("--server") << server;
        QString output;
        QCOMPARE(runTool(args, password, &output), 0);
        // Every string contains the empty string, so the search makes sense only for a row that
        // has a password.
        QVERIFY2(password.isEmpty() || !output.contains(password), qPrintable(output));

        const QString text = contents(connections);
        // The line breaks on both sides pin the whole line, so a longer value or a key that merely
        // ends in the same word does not match.
        QVERIFY2(text.contains(QStringLiteral("\nDatabase=%1\n").arg(database.arg(dir.path()))),
                 qPrintable(text));
        // Without a password the key is still written, with nothing after the equals sign.
        QVERIFY2(text.contains(QStringLiteral("\nPassword=%1\n").arg(password)), qPrintable(text));
        const QFileDevice::Permissions permissions =
            QFile::permissions(connections) &
            ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        if (ownerOnly)
            QCOMPARE(permissions, kOwnerOnly);
        else
            QVERIFY(permissions.testFlag(QFileDevice::ReadOther));
        // The driver file holds no secret.
        QVERIFY(QFile::permissions(dir.filePath(QStringLiteral("dbxdrivers.ini")))
                    .testFlag(QFileDevice::ReadOther));
    }

    void theUsersOwnDemoAndSettings()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        const QString demo = home.filePath(QStringLiteral("data/kovrin/demo.fdb"));
        const QString connections = home.filePath(QStringLiteral("config/kovrin/dbxconnections.ini"));
        const QString registry = home.filePath(QStringLiteral("config/Borland/DBExpress.conf"));

        QString output;
        QCOMPARE(runTool({QStringLiteral("--user"), QStringLiteral("--count"), QStringLiteral("3")}, {},
                         &output, environment),
                 0);
        QVERIFY2(QFileInfo(demo).isFile(), qPrintable(output));
        QVERIFY2(contents(connections).contains(QStringLiteral("\nDatabase=%1\n").arg(demo)),
                 qPrintable(contents(connections)));
        // The driver settings of the program folder serve: only the connection file is the user's.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("config/kovrin/dbxdrivers.ini"))));
        // QSettings undoes the INI escaping, such as %20 for the spaces in the key, so the key and
        // the path compare as plain text.
        const QSettings settings(registry, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Connection Registry File")).toString(), connections);
        QVERIFY2(output.contains(registry), qPrintable(output));

        // Run again, it keeps what is there unless told to replace it.
        const QDateTime made = QFileInfo(demo).lastModified();
        // The exit code and the unchanged modification time together show that the refusal leaves
        // the existing demo alone.
        QCOMPARE(runTool({QStringLiteral("--user")}, {}, &output, environment), 1);
        QVERIFY2(output.contains(QStringLiteral("already exists; use --force")), qPrintable(output));
        QCOMPARE(QFileInfo(demo).lastModified(), made);
        // The demo still exists at this point, so exit code 1 alone could come from the refusal
        // tested above; the message tells the two apart.
        QCOMPARE(runTool({QStringLiteral("--user"), QStringLiteral("--settings-dir"), home.path()}, {},
                         &output, environment),
                 1);
        QVERIFY2(output.contains(QStringLiteral("leave out --settings-dir")), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestDemoDb)
#include "tst_demodb.moc"
