/*
 * Writes single keys into INI files with IniFileWriter and compares the result byte for byte. The
 * table-driven test covers where a key lands and what must survive around it: comments, other
 * sections, spelling and line endings. The others cover the Big5 encoding of values and the
 * failures, where the writer must throw and an existing file must keep its content. Each test
 * works in a temporary folder of its own.
 */
#include "FailureOf.h"

#include "core/Big5Codec.h"
#include "print/IniFileWriter.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives a marker text, so a comparison fails with a readable
// difference instead of looking like an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// QVERIFY returns from this helper only: the test is marked as failed but its body runs on. The
// file is closed on return, so the bytes are on disk before the writer reads them.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The fallback cannot match a correctly written file, so an expected text without a Big5 form
// shows up as a failed comparison.
QByteArray big5(const QString& text)
{
    return kovrin::Big5Codec::encode(text).value_or("<not Big5>");
}

} // namespace

class TestIniFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesKeysIntoExistingText_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("after");
        // The default QByteArray is null, which the test takes as no file at all. A new file gets
        // plain LF endings.
        QTest::newRow("new file") << QByteArray() << u"rpttemp"_s << u"path"_s
                                  << QByteArray("[rpttemp]\npath=/opt/kovrin/rtm/Kovrin1.rtm\n");
        // The ending of the last line, x=y, is missing before and must still be missing
        // afterwards.
        QTest::newRow("other sections, comments and CRLF stay")
            << QByteArray(
                   "; made by hand\r\n[other]\r\nkey=1\r\n\r\n[rpttemp]\r\n; the template\r\npath=old\r\n"
                   "extra=keep\r\n\r\n[last]\r\nx=y")
            << u"rpttemp"_s << u"path"_s
            << QByteArray("; made by hand\r\n[other]\r\nkey=1\r\n\r\n[rpttemp]\r\n; the template\r\n"
                          "path=/opt/kovrin/rtm/Kovrin1.rtm\r\nextra=keep\r\n\r\n[last]\r\nx=y");
        // The text up to and including the equals sign stays, with its space; everything after it
        // is replaced, so the space before old goes too.
        QTest::newRow("names match without regard to case, the file's spelling stays")
            << QByteArray("[RptTemp]\nPATH = old\n") << u"rpttemp"_s << u"path"_s
            << QByteArray("[RptTemp]\nPATH =/opt/kovrin/rtm/Kovrin1.rtm\n");
        // The key is put before the blank line that separates the sections, not after it, and
        // takes the CRLF of its neighbours.
        QTest::newRow("a missing key goes after the section's last entry")
            << QByteArray("[rpttemp]\r\ntempfile=a\r\n\r\n[other]\r\nk=v\r\n") << u"rpttemp"_s << u"path"_s
            << QByteArray(
                   "[rpttemp]\r\ntempfile=a\r\npath=/opt/kovrin/rtm/Kovrin1.rtm\r\n\r\n[other]\r\nk=v\r\n");
        // The unfinished last line k=v first gets a CRLF; otherwise the section header would be
        // joined to it.
        QTest::newRow("a missing section goes at the end, after a last line without ending")
            << QByteArray("[other]\r\nk=v") << u"rpttemp"_s << u"path"_s
            << QByteArray("[other]\r\nk=v\r\n[rpttemp]\r\npath=/opt/kovrin/rtm/Kovrin1.rtm\r\n");
        QTest::newRow("a key of the same name in another section is not touched")
            << QByteArray("[other]\npath=keep\n") << u"rpttemp"_s << u"path"_s
            << QByteArray("[other]\npath=keep\n[rpttemp]\npath=/opt/kovrin/rtm/Kovrin1.rtm\n");
    }
    void writesKeysIntoExistingText()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rpttemp.ini"_s);
        if (!before.isNull())
            writeAll(path, before);
        IniFileWriter(path).writeString(section, key, u"/opt/kovrin/rtm/Kovrin1.rtm"_s);
        QCOMPARE(readAll(path), after);
        // Written beside and renamed: nothing else is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"rpttemp.ini"_s});
    }

    void valuesAreWrittenInBig5()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rpttemp.ini"_s);
        IniFileWriter(path).writeString(u"rpttemp"_s, u"tempfile"_s, u"/home/店員/temp.cds"_s);
        QCOMPARE(readAll(path), "[rpttemp]\ntempfile=" + big5(u"/home/店員/temp.cds"_s) + '\n');
    }

    void aValueWithoutABig5FormIsRefusedAndTheFileKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"rpttemp.ini"_s);
        // The old content must survive, so the value has to be encoded before the file is
        // replaced.
        writeAll(path, "[rpttemp]\npath=old\n");
        QCOMPARE(failureOf([&] { IniFileWriter(path).writeString(u"rpttemp"_s, u"path"_s, u"/srv/€/x"_s); }),
                 u"Unable to write to %1: the Big5 character set has no character '€'"_s.arg(path));
        QCOMPARE(readAll(path), QByteArray("[rpttemp]\npath=old\n"));
    }

    // The writer neither replaces a folder nor creates a missing parent folder. Both obstacles
    // give the same message, without the system's reason.
    void aFileThatCannotBeReplacedFails_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("a folder in its place") << u"folder"_s;
        QTest::newRow("a folder that does not exist") << u"missing folder"_s;
    }
    void aFileThatCannotBeReplacedFails()
    {
        QFETCH(QString, obstacle);
        QTemporaryDir dir;
        QString path = dir.filePath(u"rpttemp.ini"_s);
        if (obstacle == u"folder"_s)
            QVERIFY(QDir(dir.path()).mkdir(u"rpttemp.ini"_s));
        else
            path = dir.filePath(u"gone/rpttemp.ini"_s);
        QCOMPARE(failureOf([&] { IniFileWriter(path).writeString(u"rpttemp"_s, u"path"_s, u"x"_s); }),
                 u"Unable to write to %1"_s.arg(path));
    }
};

QTEST_GUILESS_MAIN(TestIniFileWriter)
#include "tst_inifilewriter.moc"
