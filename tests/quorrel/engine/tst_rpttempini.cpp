/*
 * Feeds INI files to RptTempIni::read and checks either the three paths it returns or the wording
 * of the error it throws. Each row of a _data method carries the file's content and one expected
 * string, which check() writes, reads back and judges. The rows share one temporary folder and one
 * file name, so check() clears the last row's file first. initTestCase has to run before the data
 * methods, because expand() puts the folder it chose in place of {dir}.
 */
#include "TextFile.h"

#include "core/Big5Codec.h"
#include "quorrel/engine/RptTempIni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using quorrel::RptTempIni;

// Lets the enum travel through a QTest data column and come back out of QFETCH.
Q_DECLARE_METATYPE(RptTempIni::CustomerFile)

/// The one reader of rpttemp.ini, which the preview and quorrel-render both use, against the
/// files a site may have: as the program writes them, as a person edits them, and broken.
class tst_RptTempIni : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder; ///< the program folder: a Chinese name, with 功 (Big5 A5 5C, a backslash byte)

    // Takes the text by value, so the replacement changes a copy and a row's constant can be used
    // again.
    QString expand(QString text) const { return text.replace(QStringLiteral("{dir}"), m_folder); }

    /// Writes content (none: no file) as the program folder's rpttemp.ini, reads it and compares
    /// the three paths (template|data|store) or looks for the failure's words in its message.
    void check(const std::optional<QByteArray>& content, RptTempIni::CustomerFile customerFile,
               const QString& expected)
    {
        const QString path = m_folder + QStringLiteral("/rpttemp.ini");
        // The file of the row before would otherwise still be there, and the row without content
        // would read it. The result is ignored, since there may be nothing to remove.
        QFile::remove(path);
        if (content)
            QVERIFY(!writeTextFile(path, *content).isEmpty());
        QString read;
        try {
            const quorrel::Report::Sources sources = RptTempIni::read(path, customerFile);
            // cleanPath makes spellings of one path equal, such as {dir}/./temp2.cds and
            // {dir}/temp2.cds. An empty path stays empty, so a left-out tempfile shows as two bars
            // in a row.
            read = QStringList{QDir::cleanPath(sources.templatePath), QDir::cleanPath(sources.dataPath),
                               QDir::cleanPath(sources.storePath)}
                       .join(QLatin1Char('|'));
        } catch (const quorrel::Error& e) {
            // Every failure has to name the INI file, whatever else the row expects of the
            // message.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
            read = e.message();
        }
        // The bar decides what kind of row this is: three joined paths hold two of them, a
        // failure's words hold none. An error message can't pass as paths, nor paths as an error.
        // Only expected paths have {dir} expanded.
        if (expected.contains(QLatin1Char('|')))
            QCOMPARE(read, expand(expected));
        else
            QVERIFY2(read.contains(expected), qPrintable(read.left(1000)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("門市功能"));
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/rtm")));
        // One letter of content will do, as these tests look at paths and never open the template
        // or the data.
        for (const char* name : {"rtm/Kovrin1.rtm", "temp.cds", "temp2.cds"})
            QVERIFY(!writeTextFile(m_folder + QLatin1Char('/') + QLatin1String(name), "x").isEmpty());
        // Relative paths must not depend on where the program was started.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void readsTheThreeFiles_data()
    {
        QTest::addColumn<QString>("ini"); // {dir} is the program folder; written in Big5
        QTest::addColumn<RptTempIni::CustomerFile>("customerFile");
        QTest::addColumn<QString>("expected"); // template|data|store, or the failure's words

        const auto required = RptTempIni::CustomerFile::Required;
        const auto optional = RptTempIni::CustomerFile::Optional;
        // Ends in a line break, so that rows can append another section straight after it.
        const QString keys = QStringLiteral(
            "path={dir}/rtm/Kovrin1.rtm\r\ntempfile={dir}/temp.cds\r\ntempfile2={dir}/temp2.cds\r\n");
        const QString all = QStringLiteral("{dir}/rtm/Kovrin1.rtm|{dir}/temp.cds|{dir}/temp2.cds");

        QTest::newRow("as the program writes it")
            << QStringLiteral("[rpttemp]\r\n") + keys << required << all;
        // The same keys stand before and after the right section with other values, so a reader
        // that ignored section names would return one of the elsewhere files.
        QTest::newRow("other sections ignored")
            << QStringLiteral("[other]\r\npath=elsewhere.rtm\r\n[rpttemp]\r\n") + keys +
                   QStringLiteral("[after]\r\ntempfile=elsewhere.cds\r\n")
            << required << all;
        QTest::newRow("names in any case, spaces around")
            << QStringLiteral("[ RptTemp ]\nPATH = {dir}/rtm/Kovrin1.rtm \nTempFile={dir}/temp.cds\n"
                              "TEMPFILE2 ={dir}/temp2.cds\n")
            << required << all;
        // The repeat comes in a second section whose name differs only in case. It counts as the
        // same section, but its path and tempfile come too late to replace the first ones.
        QTest::newRow("the first of a repeated key counts")
            << QStringLiteral("[rpttemp]\r\n") + keys +
                   QStringLiteral("[RPTTEMP]\r\npath={dir}/rtm/Kovrin5.rtm\r\ntempfile=other.cds\r\n")
            << required << all;
        QTest::newRow("comments and blank lines")
            << QStringLiteral("; written by the program\r\n\r\n[rpttemp]\r\n# path={dir}/wrong.rtm\r\n"
                              ";tempfile={dir}/wrong.cds\r\n\r\n") +
                   keys
            << required << all;
        QTest::newRow("values in quotes")
            << QStringLiteral("[rpttemp]\r\npath=\"{dir}/rtm/Kovrin1.rtm\"\r\ntempfile=\"{dir}/temp.cds\"\r\n"
                              "tempfile2=\"{dir}/temp2.cds\"\r\n")
            << required << all;
        QTest::newRow("relative to the INI file's folder")
            << QStringLiteral(
                   "[rpttemp]\r\npath=rtm/Kovrin1.rtm\r\ntempfile=temp.cds\r\ntempfile2=./temp2.cds\r\n")
            << required << all;
        // The folder's name holds a Big5 backslash byte of its own, so separators can be told from
        // letters only once the bytes are decoded.
        QTest::newRow("Windows separators")
            << QStringLiteral("[rpttemp]\r\npath={dir}\\rtm\\Kovrin1.rtm\r\ntempfile=temp.cds\r\n"
                              "tempfile2=.\\temp2.cds\r\n")
            << required << all;
        // With Optional a missing tempfile is no error: the middle path comes back empty, hence
        // the two bars together.
        QTest::newRow("store-only render without tempfile")
            << QStringLiteral("[rpttemp]\r\npath={dir}/rtm/Kovrin1.rtm\r\ntempfile2={dir}/temp2.cds\r\n")
            << optional << QStringLiteral("{dir}/rtm/Kovrin1.rtm||{dir}/temp2.cds");

        // A null QString stands for no file at all, which differs from an empty file.
        QTest::newRow("no file") << QString() << required << QStringLiteral("找不到列印設定檔");
        // A missing section is reported as a missing path, and Optional does not excuse it: it
        // covers tempfile alone.
        QTest::newRow("no section [rpttemp]") << QStringLiteral("[other]\r\n") + keys << optional
                                              << QStringLiteral("的 [rpttemp] 區段沒有 path 的值");
        QTest::newRow("no path") << QStringLiteral(
                                        "[rpttemp]\r\ntempfile=temp.cds\r\ntempfile2=temp2.cds\r\n")
                                 << optional << QStringLiteral("區段沒有 path 的值");
        // Once the quotes are taken off nothing is left, and an empty value counts as none.
        QTest::newRow("empty quoted path")
            << QStringLiteral("[rpttemp]\r\npath=\"\"\r\ntempfile=temp.cds\r\ntempfile2=temp2.cds\r\n")
            << optional << QStringLiteral("區段沒有 path 的值");
        QTest::newRow("no tempfile for the preview")
            << QStringLiteral("[rpttemp]\r\npath=rtm/Kovrin1.rtm\r\ntempfile2=temp2.cds\r\n") << required
            << QStringLiteral("區段沒有 tempfile 的值");
        // tempfile is missing here too, but Optional excuses it, so the complaint has to be about
        // tempfile2.
        QTest::newRow("no tempfile2, even without customers")
            << QStringLiteral("[rpttemp]\r\npath=rtm/Kovrin1.rtm\r\n") << optional
            << QStringLiteral("區段沒有 tempfile2 的值");
    }

    void readsTheThreeFiles()
    {
        QFETCH(QString, ini);
        QFETCH(RptTempIni::CustomerFile, customerFile);
        QFETCH(QString, expected);
        // Stays empty for a null ini, which tells check() to write no file. A row whose text has
        // no Big5 form fails here, before anything is read.
        std::optional<QByteArray> big5;
        if (!ini.isNull()) {
            big5 = kovrin::Big5Codec::encode(expand(ini));
            QVERIFY(big5);
        }
        check(big5, customerFile, expected);
    }

    void pathsWrittenWronglyAreNamed_data()
    {
        // Bytes and not text, because the encoding is what some of these rows are about.
        QTest::addColumn<QByteArray>("ini");   // {dir} is the program folder, in the bytes' encoding
        QTest::addColumn<QString>("expected"); // as in readsTheThreeFiles

        const QString all = QStringLiteral("{dir}/rtm/Kovrin1.rtm|{dir}/temp.cds|{dir}/temp2.cds");
        // Only tempfile holds the folder's Chinese name. The other two values are plain ASCII,
        // which reads the same in Big5 and UTF-8, so a wrong decoding can show in tempfile alone.
        const QByteArray utf8Keys =
            expand(
                QStringLiteral("path=rtm/Kovrin1.rtm\r\ntempfile={dir}/temp.cds\r\ntempfile2=temp2.cds\r\n"))
                .toUtf8();
        // The mark makes the reader take the whole file as UTF-8, so the same keys that fail in
        // the next row succeed here.
        QTest::newRow("UTF-8 after a byte-order mark") << "\xEF\xBB\xBF[rpttemp]\r\n" + utf8Keys << all;
        // Read as Big5, the folder's name becomes another that is not there.
        QTest::newRow("tempfile in UTF-8")
            << "[rpttemp]\r\n" + utf8Keys
            << QStringLiteral("不存在（這個路徑是以 UTF-8 寫的，列印設定檔的值應以 Big5 編碼）");
        // The folder is missing as well as the file, and that makes it an error. In the next row
        // only the file is missing, and its path is returned as usual.
        QTest::newRow("tempfile in a folder that is not there")
            << *kovrin::Big5Codec::encode(
                   QStringLiteral("[rpttemp]\r\npath=rtm/Kovrin1.rtm\r\ntempfile=沒有這個資料夾/"
                                  "temp.cds\r\ntempfile2=temp2.cds\r\n"))
            << QStringLiteral("沒有這個資料夾/temp.cds 不存在（連它的資料夾也不存在）");
        QTest::newRow("a closed customer list: no temp.cds beside the INI file")
            << QByteArray("[rpttemp]\r\npath=rtm/Kovrin1.rtm\r\ntempfile=gone.cds\r\ntempfile2=temp2.cds\r\n")
            << QStringLiteral("{dir}/rtm/Kovrin1.rtm|{dir}/gone.cds|{dir}/temp2.cds");
        // 300000 / 2 gives 150000 letters, and "rtm/" adds 4: the 150004 characters the message
        // counts. It quotes only the start of the value.
        QTest::newRow("a path longer than any file's")
            << "[rpttemp]\r\npath=rtm/" + QByteArray(300000 / 2, 'x') +
                   "\r\ntempfile=temp.cds\r\ntempfile2=temp2.cds\r\n"
            << QStringLiteral("的 path 太長（150004 個字元），不是檔案的路徑：\"rtm/xxx");
    }

    void pathsWrittenWronglyAreNamed()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        check(ini, RptTempIni::CustomerFile::Required, expected);
        // A failed check inside check() returns from check() only, so the failure has to be asked
        // for here. Rows that expect paths have no message to measure.
        if (QTest::currentTestFailed() || expected.contains(QLatin1Char('|')))
            return;
        // The message names the file, and stays short whatever was written.
        const QString path = m_folder + QStringLiteral("/rpttemp.ini");
        try {
            // Reads the file that check() left in place, this time to look at the message itself.
            RptTempIni::read(path);
        } catch (const quorrel::Error& e) {
            QVERIFY2(e.message().size() < 600, qPrintable(e.message().left(1000)));
            // A message shows the file name in full or, for a value that was cut, the ellipsis.
            QVERIFY2(e.message().contains(QStringLiteral("temp.cds")) ||
                         e.message().contains(QStringLiteral("…")),
                     qPrintable(e.message()));
        }
    }

    void aFileThatCannotBeReadIsNamed()
    {
        // Lies beside the program folder and not in it, so the folder made here can't get in the
        // way of the file check() writes.
        const QString path = m_dir.filePath(QStringLiteral("rpttemp.ini"));
        QVERIFY(QDir().mkpath(path)); // there, but no file to read
        try {
            RptTempIni::read(path);
            QFAIL("a folder was read as the INI file");
        } catch (const quorrel::Error& e) {
            // Only the start is compared, as the reason after the colon is left open.
            QVERIFY2(e.message().startsWith(QStringLiteral("無法讀取列印設定檔 %1：").arg(path)),
                     qPrintable(e.message()));
        }
    }
};

// Reading paths needs no window system, so a plain QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_RptTempIni)
#include "tst_rpttempini.moc"
