#include "DataFile.h"
#include "TextFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString errors;
};

// Runs quorrel-render; a run that has not ended after a minute counts as hanging (exit -1).
Run render(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(KOVRIN_PROGRAM_DIR "/quorrel-render"), arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

const QByteArray oldOutput = "%PDF-1.4 the earlier good file\n";

} // namespace

/// Hostile inputs and outputs through the real quorrel-render: each case with its exit code
/// and the words its message must hold.
class tst_RenderFaults : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_smallDisk; ///< a tmpfs of 64 kB, when one can be mounted
    QHash<QString, QString> m_files;

    QString file(const QString& name) const { return m_dir.filePath(name); }

    void mountSmallDisk()
    {
        const QString folder = file(QStringLiteral("small-disk"));
        QDir().mkpath(folder);
        if (::geteuid() != 0)
            return;
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=64k"), QStringLiteral("tmpfs"), folder});
        if (mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit &&
            mount.exitCode() == 0)
            m_smallDisk = folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        mountSmallDisk();
        const QString labels = writeTextFile(file(QStringLiteral("labels.rtm")),
                                             R"j({"kind": "grid", "page": {"size": "A4"},
            "grid": {"columns": 3, "rows": 8, "labelWidth": 70, "labelHeight": 36, "top": 4.5},
            "elements": [{"kind": "text", "x": 4, "y": 4, "width": 62, "height": 8,
                          "text": "${customer.CUST_NAME} ${customer.CUST_ID}"}]})j");
        QVERIFY(!labels.isEmpty());
        m_files.insert(QStringLiteral("@labels"), labels);
        QList<QStringList> customers;
        // Enough pages that their PDF outgrows the small disk.
        for (int i = 1; i <= 3000; ++i)
            customers << QStringList{QStringLiteral("C%1").arg(i), QStringLiteral("客戶%1號").arg(i)};
        QVERIFY(DataFile::customers(customers).write(file(QStringLiteral("temp.cds"))));
        m_files.insert(QStringLiteral("@data"), file(QStringLiteral("temp.cds")));
        QVERIFY(DataFile::store({QStringLiteral("S001"), QStringLiteral("小生文具行")})
                    .write(file(QStringLiteral("temp2.cds"))));
        m_files.insert(QStringLiteral("@store"), file(QStringLiteral("temp2.cds")));
        m_files.insert(QStringLiteral("@old"), file(QStringLiteral("old.pdf")));
        m_files.insert(QStringLiteral("@full"), m_smallDisk + QStringLiteral("/out.pdf"));
    }

    void cleanupTestCase()
    {
        if (!m_smallDisk.isEmpty())
            QProcess::execute(QStringLiteral("umount"), {m_smallDisk});
    }

    void refusesAndSaysWhy_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("needsSmallDisk");

        const QStringList report{QStringLiteral("--template"), QStringLiteral("@labels"),
                                 QStringLiteral("--data"),     QStringLiteral("@data"),
                                 QStringLiteral("--store"),    QStringLiteral("@store")};
        QTest::newRow("full disk: PDF")
            << (report + QStringList{QStringLiteral("--pdf"), QStringLiteral("@full")}) << 1
            << QStringLiteral("out.pdf: the PDF file cannot be written (No space left on device)") << true;
        QTest::newRow("full disk: pictures")
            << (report + QStringList{QStringLiteral("--png"), QStringLiteral("@smalldisk"),
                                     QStringLiteral("--dpi"), QStringLiteral("300")})
            << 1 << QStringLiteral(": the picture cannot be written (No space left on device)") << true;
        QTest::newRow("output onto a device")
            << (report + QStringList{QStringLiteral("--pdf"), QStringLiteral("/dev/full")}) << 1
            << QStringLiteral("/dev/full: the PDF file cannot be written (it is not a regular file)")
            << false;
        QTest::newRow("output onto a folder")
            << (report + QStringList{QStringLiteral("--pdf"), QStringLiteral("@folder")}) << 1
            << QStringLiteral("a-folder: the PDF file cannot be written (it is a folder)") << false;
    }

    void refusesAndSaysWhy()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(bool, needsSmallDisk);
        if (needsSmallDisk && m_smallDisk.isEmpty())
            QSKIP("no small tmpfs could be mounted (that needs root); the full-disk case is not run");
        QVERIFY(QDir().mkpath(file(QStringLiteral("a-folder"))));
        m_files.insert(QStringLiteral("@folder"), file(QStringLiteral("a-folder")));
        m_files.insert(QStringLiteral("@smalldisk"), m_smallDisk + QStringLiteral("/pictures"));
        // An earlier good output stands where the new one goes, and must stay as it was.
        QString oldFile;
        for (QString& argument : arguments) {
            argument = m_files.value(argument, argument);
            if (argument.endsWith(QLatin1String(".pdf")) && !argument.startsWith(QLatin1String("/dev/")))
                oldFile = argument;
        }
        if (!oldFile.isEmpty())
            QCOMPARE(writeTextFile(oldFile, oldOutput), oldFile);

        const Run run = render(arguments);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QCOMPARE(run.exitCode, exitCode);
        if (!oldFile.isEmpty()) {
            QFile old(oldFile);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), oldOutput);
            // Nothing half-written is left beside it.
            QCOMPARE(QDir(QFileInfo(oldFile).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        }
    }
};

QTEST_MAIN(tst_RenderFaults)
#include "tst_renderfaults.moc"
