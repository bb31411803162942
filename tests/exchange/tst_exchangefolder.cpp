/*
 * Checks which folder ExchangeFolder picks for a program folder, and that prepare either makes it
 * private to the user or throws exchange::Error. Before each test, init rebuilds a temporary root
 * with a program folder and a runtime folder and points the two XDG variables into it. A test then
 * changes the set-up, for instance by adding the marker file or unsetting a variable, and calls
 * prepare. The variables belong to the whole process, so a test may change them freely only
 * because init sets both again.
 */
#include "exchange/ExchangeError.h"
#include "exchange/ExchangeFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using exchange::ExchangeFolder::prepare;

namespace {

// Uses lstat, so a link gives its own mode and not that of its target. The mask keeps the
// permission, set-id and sticky bits and drops the file type; -1 matches no mode and stands for a
// failed call.
int modeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

bool makeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

/// Where a print's exchange files go, for the program and the previewer alike.
class TestExchangeFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Ends with a slash, unlike the two folders below, so a file name can be appended directly.
    QString m_program;
    QString m_runtime;
    QString m_cache;

    QString inRoot(const QString& name) const { return m_root.filePath(name); }

private slots:
    // QTest calls this before every test function and again before every data row, so no row sees
    // what an earlier one left.
    void init()
    {
        QVERIFY(m_root.isValid());
        for (const QString& name : QDir(m_root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            const QString path = inRoot(name);
            // A test may have taken the write permission from the program folder; without it the
            // entries inside could not be deleted.
            QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // Removing a link as a file deletes the link itself. Handled as a folder, it would
            // have the contents of its target deleted instead.
            if (!QFile::remove(path))
                QDir(path).removeRecursively();
        }
        m_program = inRoot(u"program/"_s);
        m_runtime = inRoot(u"run"_s);
        m_cache = inRoot(u"cache"_s);
        QVERIFY(QDir().mkpath(m_program));
        QVERIFY(QDir().mkdir(m_runtime,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache));
    }

    void cleanupTestCase()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CACHE_HOME");
    }

    void theFolderOfEachSetUp_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("expected"); // "program", "runtime" or "cache"

        QTest::newRow("a writable program folder keeps today's place") << u"writable"_s << u"program"_s;
        QTest::newRow("an installed program folder, even when writable") << u"installed"_s << u"runtime"_s;
        QTest::newRow("no program folder") << u"absent"_s << u"runtime"_s;
        QTest::newRow("no runtime folder: the cache folder") << u"installed, no runtime"_s << u"cache"_s;
        QTest::newRow("a relative runtime folder is not used")
            << u"installed, relative runtime"_s << u"cache"_s;
        QTest::newRow("a runtime folder that does not exist is not used")
            << u"installed, missing runtime"_s << u"cache"_s;
    }

    void theFolderOfEachSetUp()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, expected);
        // The set-up is matched by its beginning and its end, so one row can ask for two changes:
        // "installed, no runtime" adds the marker and unsets the variable, while "writable"
        // changes nothing.
        if (setUp.startsWith(u"installed"_s))
            QVERIFY(makeFile(m_program + exchange::ExchangeFolder::sharedMarker()));
        if (setUp == u"absent"_s)
            QVERIFY(QDir(m_program).removeRecursively());
        if (setUp.endsWith(u"no runtime"_s))
            qunsetenv("XDG_RUNTIME_DIR");
        if (setUp.endsWith(u"relative runtime"_s))
            qputenv("XDG_RUNTIME_DIR", "run");
        if (setUp.endsWith(u"missing runtime"_s))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(inRoot(u"gone"_s)));

        const QString folder = expected == u"program"_s   ? m_program
                               : expected == u"runtime"_s ? m_runtime + u"/kovrin/"_s
                                                          : m_cache + u"/kovrin/"_s;
        // Asked before prepare has made anything, so the answer cannot depend on the exchange
        // folder being there already.
        QCOMPARE(exchange::ExchangeFolder::of(m_program), folder);
        QCOMPARE(prepare(m_program), folder);
        if (expected == u"program"_s) {
            // Only the two folders made by init may be there; a cache folder created along the way
            // would show up as a third entry.
            QCOMPARE(QDir(m_root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     (QStringList{u"program"_s, u"run"_s}));
        } else {
            QCOMPARE(modeOf(folder), 0700);
            QVERIFY(!QFileInfo::exists(m_program + u"temp.cds"_s));
        }
    }

    void aProgramFolderTheUserCannotWrite()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into every folder; the installed folder's row covers root");
        // Mode 0500 and no marker file, so the missing write permission alone has to lead to the
        // runtime folder.
        QVERIFY(QFile::setPermissions(m_program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QCOMPARE(prepare(m_program), m_runtime + u"/kovrin/"_s);
    }

    void anExistingFolderIsClosedToOthers()
    {
        QVERIFY(makeFile(m_program + exchange::ExchangeFolder::sharedMarker()));
        const QString folder = m_runtime + u"/kovrin"_s;
        QVERIFY(QDir().mkdir(folder));
        // Set explicitly because the mode given by mkdir depends on the umask of whoever runs the
        // tests.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QVERIFY(makeFile(folder + u"/temp.cds"_s));
        QCOMPARE(prepare(m_program), folder + u"/"_s);
        QCOMPARE(modeOf(folder), 0700);
        QVERIFY(QFileInfo::exists(folder + u"/temp.cds"_s));
    }

    void whatIsNotAFolderOfTheUsersOwnIsRefused_data()
    {
        QTest::addColumn<QString>("inTheWay");
        QTest::newRow("a file") << u"file"_s;
        QTest::newRow("a link to a folder") << u"link"_s;
        QTest::newRow("another account's folder") << u"foreign"_s;
    }

    void whatIsNotAFolderOfTheUsersOwnIsRefused()
    {
        QFETCH(QString, inTheWay);
        QVERIFY(makeFile(m_program + exchange::ExchangeFolder::sharedMarker()));
        const QString folder = m_runtime + u"/kovrin"_s;
        if (inTheWay == u"file"_s) {
            QVERIFY(makeFile(folder));
        } else if (inTheWay == u"link"_s) {
            QVERIFY(QDir().mkdir(inRoot(u"elsewhere"_s)));
            QVERIFY(QFile::link(inRoot(u"elsewhere"_s), folder));
        } else {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another account");
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        }
        try {
            prepare(m_program);
            QFAIL("the folder was taken");
        } catch (const exchange::Error& e) {
            // The folder is named with a closing slash in the message, though the path built here
            // has none.
            QCOMPARE(e.message(), u"\"%1/\" is not a folder of this user's own."_s.arg(folder));
        }
        // Both folders were made with the default mode, so equal modes show that prepare did not
        // change the target's permissions through the link.
        if (inTheWay == u"link"_s)
            QCOMPARE(modeOf(inRoot(u"elsewhere"_s)), modeOf(m_program));
    }

    void aFolderThatCannotBeMadeIsNamed()
    {
        QVERIFY(makeFile(m_program + exchange::ExchangeFolder::sharedMarker()));
        // With the marker present and no runtime folder, only the cache folder is left to try.
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(makeFile(m_cache)); // a file where the cache folder should be
        try {
            prepare(m_program);
            QFAIL("a folder was made");
        } catch (const exchange::Error& e) {
            QVERIFY2(e.message().contains(m_cache), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestExchangeFolder)
#include "tst_exchangefolder.moc"
