/*
 * Runs quorrel-render on odd templates, data, ini files and output paths and checks its exit code,
 * its messages and the PDF it leaves. initTestCase builds the shared inputs once in a temporary
 * folder and enters their paths in m_files under keys that begin with @. The _data methods
 * describe cases with those keys, and the test bodies turn them into paths, call render and look
 * at the result through PdfText and darkDots. Cases that need a full disk use a tiny tmpfs,
 * mounted at the start and unmounted at the end, and are skipped where it cannot be mounted.
 */
#include "DataFile.h"
#include "PdfInk.h"
#include "PdfText.h"
#include "RenderRun.h"
#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Run = RenderRun;

// Stands at the output path before a run in refusesAndSaysWhy. When the run fails, the file must
// still hold exactly these bytes, which shows that it was neither truncated nor replaced.
const QByteArray oldOutput = "%PDF-1.4 the earlier good file\n";

} // namespace

/// Hostile inputs and outputs through the real quorrel-render: each case with its exit code
/// and the words its message must hold.
class tst_RenderFaults : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed, so the tmpfs mounted inside it
    // has to be unmounted before that.
    QTemporaryDir m_dir;
    QString m_smallDisk; ///< a tmpfs of 64 kB, when one can be mounted
    // From a key such as @labels to the path of the file. The case tables can be written with keys
    // because the paths, which lie in a temporary folder, are known only at run time.
    QHash<QString, QString> m_files;

    // Gives a path in the temporary folder without creating anything there. The path is usable
    // only once m_dir is known to be valid, which initTestCase checks first.
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // Leaves m_smallDisk empty unless the mount succeeded, and that empty string is what later
    // skips the full-disk cases and the unmounting. Not being root is therefore no failure of the
    // test.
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
        // The order matters: an exit code means something only after the process has ended, and
        // ended normally. A mount that takes more than ten seconds counts as no small disk.
        if (mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit &&
            mount.exitCode() == 0)
            m_smallDisk = folder;
    }

    /// Inputs far larger than any a person writes.
    void addHugeInputs()
    {
        // The rest of a valid ini file, so that the oversized path is the one thing wrong with it.
        // These are 42 bytes, which count in the file size that the 10 MB case expects in its
        // message.
        const QByteArray keys = "\r\ntempfile=temp.cds\r\ntempfile2=temp2.cds\r\n";
        m_files.insert(QStringLiteral("@hugeini"),
                       writeTextFile(file(QStringLiteral("huge.ini")),
                                     "[rpttemp]\r\npath=" + QByteArray(10 * 1024 * 1024, 'x') + keys));
        // In total 16 + 204800 + 42 = 204858 bytes, which stays under the limit of 262144 for an
        // ini file. The file therefore gets past the size check and is refused for the length of
        // its path instead.
        m_files.insert(QStringLiteral("@longpathini"),
                       writeTextFile(file(QStringLiteral("long-path.ini")),
                                     "[rpttemp]\r\npath=" + QByteArray(200 * 1024, 'x') + keys));
        // Brackets are balanced, so the depth is the one thing to object to. The text is 2 +
        // 600000 + 3 + 100000 + 1 = 700006 characters long.
        const QByteArray deep =
            "${" + QByteArray("first(").repeated(100000) + "seq" + QByteArray(")").repeated(100000) + "}";
        m_files.insert(
            QStringLiteral("@deep"),
            writeTextFile(file(QStringLiteral("deep.rtm")),
                          "{\"kind\": \"page\", \"elements\": [{\"kind\": \"text\", \"x\": 1, \"y\": 1, "
                          "\"width\": 50, \"height\": 9, \"text\": \"" +
                              deep + "\"}]}"));
        // tempfile written in UTF-8, as an editor saves it; read as Big5 it names another folder.
        const QString chineseFolder = file(QStringLiteral("門市"));
        // The folder and the copy must really exist: the case shows that the path is refused
        // because of its encoding, although a file does lie at the path as written in UTF-8. The
        // copy needs temp.cds, so initTestCase has to write that before it calls addHugeInputs.
        QVERIFY(QDir().mkpath(chineseFolder));
        QVERIFY(QFile::copy(file(QStringLiteral("temp.cds")), chineseFolder + QStringLiteral("/temp.cds")));
        m_files.insert(QStringLiteral("@utf8ini"),
                       writeTextFile(file(QStringLiteral("utf8.ini")),
                                     "[rpttemp]\r\npath=labels.rtm\r\ntempfile=" +
                                         (chineseFolder + QStringLiteral("/temp.cds")).toUtf8() +
                                         "\r\ntempfile2=temp2.cds\r\n"));
    }

    /// The files a reader of SQLite files may leave beside the data files named in arguments.
    static QStringList besideDataFiles(const QStringList& arguments)
    {
        // Looks at arguments ending in .cds, so the keys must already have been replaced by paths.
        // The result is compared before and after a run: a -wal that was there must still be
        // there, and no new file may have appeared. Names are compared, not contents.
        QStringList found;
        for (const QString& argument : arguments) {
            for (const QString& suffix :
                 {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
                if (argument.endsWith(QLatin1String(".cds")) && QFileInfo::exists(argument + suffix))
                    found << argument + suffix;
            }
        }
        return found;
    }

private slots:
    // Qt Test calls this once before the other tests, which then share the files. The order inside
    // counts: the folder must be valid before a path in it is used, and temp.cds must be written
    // before addHugeInputs copies it. The keys @folder and @smalldisk are not entered here but in
    // refusesAndSaysWhy.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        mountSmallDisk();
        // Three columns of 70 mm fill the 210 mm width of A4, and 4.5 + 8 × 36 = 292.5 mm fits its
        // height of 297 mm. A sheet holds 24 labels, so 3000 customers at one label each come to
        // 125 sheets. The ini files name labels.rtm, temp.cds and temp2.cds without a folder, so a
        // file renamed here must be renamed there too.
        const QString labels = writeTextFile(file(QStringLiteral("labels.rtm")),
                                             R"j({"kind": "grid", "page": {"size": "A4"},
            "grid": {"columns": 3, "rows": 8, "labelWidth": 70, "labelHeight": 36, "top": 4.5},
            "elements": [{"kind": "text", "x": 4, "y": 4, "width": 62, "height": 8,
                          "text": "${customer.CUST_NAME} ${customer.CUST_ID}"}]})j");
        // writeTextFile hands back the path it wrote. The check stops the setup here rather than
        // letting many cases fail later for want of a template.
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
        m_files.insert(QStringLiteral("@out"), file(QStringLiteral("out.pdf")));
        m_files.insert(QStringLiteral("@old"), file(QStringLiteral("old.pdf")));
        // Pipes where files belong: a reader that opened one would wait for ever.
        for (const char* name : {"pipe.rtm", "pipe.ini", "pipe.png"}) {
            const QString path = file(QLatin1String(name));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            m_files.insert(QLatin1Char('@') + QLatin1String(name), path);
        }
        // The template itself is an ordinary file; the pipe is the image it names, made just above
        // in the same folder. The program thus gets past reading the template and meets the pipe
        // when it turns to the image.
        m_files.insert(QStringLiteral("@picture"),
                       writeTextFile(file(QStringLiteral("picture.rtm")),
                                     R"j({"kind": "page", "page": {"size": "A5"}, "elements": [
                                     {"kind": "image", "x": 0, "y": 0, "width": 10, "height": 10, "file": "pipe.png"}]})j"));
        // Built with one record and then emptied, so the file keeps the fields of a store table
        // and differs from a good one just in having no row.
        DataFile noStore = DataFile::store({QStringLiteral("S001")});
        noStore.rows.clear();
        QVERIFY(noStore.write(file(QStringLiteral("empty-store.cds"))));
        m_files.insert(QStringLiteral("@emptystore"), file(QStringLiteral("empty-store.cds")));
        // rpttemp.ini as an editor saves it in UTF-8: with a byte-order mark.
        m_files.insert(QStringLiteral("@bomini"),
                       writeTextFile(file(QStringLiteral("bom.ini")),
                                     "\xEF\xBB\xBF[rpttemp]\r\npath=labels.rtm\r\ntempfile=temp.cds\r\n"
                                     "tempfile2=temp2.cds\r\n"));
        // Without a small disk this is /out.pdf in the root folder. The case that uses it is
        // marked needsSmallDisk, and the skip in refusesAndSaysWhy comes before anything is
        // written there.
        m_files.insert(QStringLiteral("@full"), m_smallDisk + QStringLiteral("/out.pdf"));
        addHugeInputs();
        // Data files in WAL mode: everything in the file, and rows waiting in a -wal.
        for (const int pending : {0, 2}) {
            // Serves as the file name and, with an @ before it, as the key: @wal0.cds and
            // @wal2.cds.
            const QString name = QStringLiteral("wal%1.cds").arg(pending);
            QVERIFY(DataFile::customers({{QStringLiteral("C1"), QStringLiteral("王")}}).write(file(name)));
            QVERIFY(DataFile::makeWal(file(name), pending));
            m_files.insert(QLatin1Char('@') + name, file(name));
        }

        // A barcode of each customer's number, and values that no such symbol can carry.
        for (const char* type : {"code128", "qr"}) {
            // Other tests rely on this layout. The barcode must stay the first element, as the
            // warnings are expected to call it elements[0], and the two boxes are measured for ink
            // at these same positions in aBarcodeThatCannotBeMadeLeavesItsBoxEmpty.
            const QString name = QStringLiteral("barcode-%1.rtm").arg(QLatin1String(type));
            m_files.insert(
                QLatin1Char('@') + name,
                writeTextFile(file(name), QStringLiteral(R"j({"kind": "page", "page": {"size": "A5"},
                "elements": [{"kind": "barcode", "x": 10, "y": 10, "width": 80, "height": 30,
                              "type": "%1", "value": "${customer.CUST_ID}"},
                             {"kind": "text", "x": 10, "y": 50, "width": 80, "height": 10,
                              "text": "${customer.CUST_NAME}"}]})j")
                                              .arg(QLatin1String(type))
                                              .toUtf8()));
        }
        // C001 can be made in both kinds of code. Code 128 has no Chinese characters, 300 letters
        // are refused as too long for it, and 8000 digits exceed the 7089 that the largest QR code
        // can carry.
        const QList<std::pair<QString, QString>> barcodeValues = {
            {QStringLiteral("@good-id"), QStringLiteral("C001")},
            {QStringLiteral("@chinese-id"), QStringLiteral("王大明")},
            {QStringLiteral("@long-id"), QString(300, QLatin1Char('A'))},
            {QStringLiteral("@huge-id"), QString(8000, QLatin1Char('7'))}};
        for (const auto& [key, value] : barcodeValues) {
            // The key without its @ gives the file name, so @good-id becomes good-id.cds.
            const QString path = file(key.mid(1) + QStringLiteral(".cds"));
            // The value under test is the customer's number; the name is the same in each file, so
            // that the tests can see whether the rest of the page was printed.
            QVERIFY(DataFile::customers({{value, QStringLiteral("條碼客戶")}}).write(path));
            m_files.insert(key, path);
        }
        // Text kept as a blob, as a hand-made file can hold it, with a byte that is no UTF-8.
        DataFile blob = DataFile::customers({{QStringLiteral("C001")}});
        // Column 1 is CUST_NAME, the field the warning has to name. The kind of the column and the
        // value in its one row are changed together, so the name is stored as raw bytes instead of
        // text.
        blob.kinds[1] = QStringLiteral("blob");
        blob.rows[0][1] = QByteArray("\xE7\x8E\x8B\xFF\xE5\xA4\xA7\xE6\x98\x8E"); // 王, a bad byte, 大明
        QVERIFY(blob.write(file(QStringLiteral("blob.cds"))));
        m_files.insert(QStringLiteral("@blob"), file(QStringLiteral("blob.cds")));
    }

    void cleanupTestCase()
    {
        // A folder with something mounted on it cannot be removed, so this has to happen before
        // m_dir is destroyed with the test object.
        if (!m_smallDisk.isEmpty())
            QProcess::execute(QStringLiteral("umount"), {m_smallDisk});
    }

    // The rows expect exit code 2 for an input or argument that is refused, 1 for an output that
    // cannot be written, and 0 when the print is made, perhaps with a warning, or for --help. The
    // values of a row must follow the order of the columns. Keys are allowed in the arguments but
    // not in the message, which is compared as it stands.
    void refusesAndSaysWhy_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // A part of the error output that must appear in it, not the whole. Where it is empty the
        // search always succeeds, so such a row checks the exit code and what is left on disk.
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("needsSmallDisk");

        // A complete set of good inputs, so that a case which adds a bad output or option can fail
        // for that reason alone.
        const QStringList report{QStringLiteral("--template"), QStringLiteral("@labels"),
                                 QStringLiteral("--data"),     QStringLiteral("@data"),
                                 QStringLiteral("--store"),    QStringLiteral("@store")};
        QTest::newRow("full disk: PDF")
            << (report + QStringList{QStringLiteral("--pdf"), QStringLiteral("@full")}) << 1
            << QStringLiteral("out.pdf: the PDF file cannot be written (No space left on device)") << true;
        // The output is a folder on the small disk. The expected message starts at the colon,
        // which leaves open which page's picture was the first that did not fit.
        QTest::newRow("full disk: pictures")
            << (report + QStringList{QStringLiteral("--png"), QStringLiteral("@smalldisk"),
                                     QStringLiteral("--dpi"), QStringLiteral("300")})
            << 1 << QStringLiteral(": the picture cannot be written (No space left on device)") << true;
        const QStringList toPdf{QStringLiteral("--pdf"), QStringLiteral("@out")};
        QTest::newRow("template is a pipe")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@pipe.rtm")} + toPdf) << 2
            << QStringLiteral("pipe.rtm: the template is a pipe or socket, not a file") << false;
        // The colon after pipe.ini is the full-width one here, while the 10 MB case expects the
        // plain one. The match is exact, so the two must not be made alike.
        QTest::newRow("ini file is a pipe")
            << (QStringList{QStringLiteral("--ini"), QStringLiteral("@pipe.ini")} + toPdf) << 2
            << QStringLiteral("pipe.ini：it is a pipe or socket, not a file") << false;
        QTest::newRow("image is a pipe")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@picture")} + toPdf) << 2
            << QStringLiteral("pipe.png: the image is a pipe or socket, not a file") << false;
        // The folder does not exist yet when this table is filled; the test body creates it and
        // enters its key before the arguments are resolved.
        QTest::newRow("data file is a folder")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@labels"), QStringLiteral("--data"),
                            QStringLiteral("@folder")} +
                toPdf)
            << 2 << QStringLiteral("a-folder: the data file is a folder, not a file") << false;
        // A device that never reaches its end: a program that read it like a file would not
        // finish, so it has to be recognised before it is read.
        QTest::newRow("data file is a device")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@labels"), QStringLiteral("--data"),
                            QStringLiteral("/dev/zero")} +
                toPdf)
            << 2 << QStringLiteral("/dev/zero: the data file is a device, not a file") << false;
        // A store file that was named but is not there stops the print with 2. A customer file
        // that is not there, further down, does not: that print goes on with the store's parts and
        // ends with 0.
        QTest::newRow("store file missing")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@labels"),
                            QStringLiteral("--store"), QStringLiteral("/nope.cds")} +
                toPdf)
            << 2 << QStringLiteral("/nope.cds: the data file does not exist") << false;
        QTest::newRow("store file without a record")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@labels"),
                            QStringLiteral("--store"), QStringLiteral("@emptystore")} +
                toPdf)
            << 2 << QStringLiteral("empty-store.cds: the store file holds no record") << false;
        // Success is the point here: the three bytes of the mark stand directly before [rpttemp]
        // and must not keep that section from being found.
        QTest::newRow("ini file with a byte-order mark")
            << (QStringList{QStringLiteral("--ini"), QStringLiteral("@bomini")} + toPdf) << 0 << QString()
            << false;
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QString() << false;
        QTest::newRow("PDF of pages with a gap")
            << (report + toPdf + QStringList{QStringLiteral("--pages"), QStringLiteral("1,3")}) << 2
            << QStringLiteral("--pages: a PDF takes one run of pages such as 2-5") << false;
        // KOVRIN_PROGRAM_DIR has to expand to a string literal, since it is joined to the rest of
        // the path by the compiler. The template must be one that is not a sheet of labels, or
        // --first-label would be accepted.
        QTest::newRow("first label of a list")
            << (QStringList{QStringLiteral("--template"),
                            QStringLiteral(KOVRIN_PROGRAM_DIR "/examples/bulk-list.rtm"),
                            QStringLiteral("--data"), QStringLiteral("@data"),
                            QStringLiteral("--first-label"), QStringLiteral("2")} +
                toPdf)
            << 2 << QStringLiteral("--first-label: the template is no sheet of labels") << false;
        QTest::newRow("two PDF files")
            << (report + toPdf + QStringList{QStringLiteral("--pdf"), QStringLiteral("@old")}) << 2
            << QStringLiteral("--pdf is given twice") << false;
        QTest::newRow("output onto a device")
            << (report + QStringList{QStringLiteral("--pdf"), QStringLiteral("/dev/full")}) << 1
            << QStringLiteral("/dev/full: the PDF file cannot be written (it is not a regular file)")
            << false;
        // Puts the type into the key of the template, so code128 gives @barcode-code128.rtm. The
        // keys are resolved in the test body like those of the other rows.
        const auto barcode = [](const char* type, const char* data) {
            return QStringList{QStringLiteral("--template"),
                               QStringLiteral("@barcode-%1.rtm").arg(QLatin1String(type)),
                               QStringLiteral("--data"), QLatin1String(data)};
        };
        // The print goes on without the barcode, as without a line that does not fit.
        const QString unmade =
            QStringLiteral("quorrel-render: warning: customer 1 (page 1): elements[0] (barcode): ");
        // The expected text stops after the quoted value, so the reason that follows it may be
        // worded freely.
        QTest::newRow("barcode of Chinese text")
            << (barcode("code128", "@chinese-id") + toPdf) << 0
            << unmade + QStringLiteral("no Code 128 barcode made of \"王大明\": ") << false;
        // Of the 300 letters the message may quote 200, followed by an ellipsis.
        QTest::newRow("barcode value too long")
            << (barcode("code128", "@long-id") + toPdf) << 0
            << unmade +
                   QStringLiteral("no Code 128 barcode made of \"%1…\": ").arg(QString(200, QLatin1Char('A')))
            << false;
        // The first four digits are enough here. That the 8000 are not quoted in full is seen by
        // the limit of 1000 characters a line in the test body.
        QTest::newRow("QR code value too long")
            << (barcode("qr", "@huge-id") + toPdf) << 0
            << unmade + QStringLiteral("no QR code made of \"7777") << false;
        // The path is put in here with file() because keys are replaced in the arguments only. The
        // byte FF never occurs in UTF-8, which is why one value is counted as unreadable.
        QTest::newRow("text in a blob that is not UTF-8")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@labels"), QStringLiteral("--data"),
                            QStringLiteral("@blob")} +
                toPdf)
            << 0
            << QStringLiteral("quorrel-render: warning: %1: 1 value is not UTF-8 text (the first in row 1, "
                              "field \"CUST_NAME\"); what cannot be read is printed as \uFFFD")
                   .arg(file(QStringLiteral("blob.cds")))
            << false;
        QTest::newRow("output onto a folder")
            << (report + QStringList{QStringLiteral("--pdf"), QStringLiteral("@folder")}) << 1
            << QStringLiteral("a-folder: the PDF file cannot be written (it is a folder)") << false;
        // The size follows from how huge.ini is made: 16 bytes before the path, 10 × 1024 × 1024
        // of path and 42 after it make 10485818. A change to those keys changes this number.
        QTest::newRow("ini file of 10 MB")
            << (QStringList{QStringLiteral("--ini"), QStringLiteral("@hugeini")} + toPdf) << 2
            << QStringLiteral("huge.ini: the file is too large (10485818 bytes; at most 262144)") << false;
        // 204800 is 200 × 1024, the length of the path alone, without the rest of the file.
        QTest::newRow("ini file with a path of 200 kB")
            << (QStringList{QStringLiteral("--ini"), QStringLiteral("@longpathini")} + toPdf) << 2
            << QStringLiteral("的 path 太長（204800 個字元），不是檔案的路徑：\"xxx") << false;
        QTest::newRow("expression nested 100,000 deep")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@deep")} + toPdf) << 2
            << QStringLiteral("values are nested more than 32 deep") << false;
        // The message has to name the cause, not just say that there is no such file, because the
        // path looks right to someone who opens the ini file in an editor.
        QTest::newRow("tempfile written in UTF-8")
            << (QStringList{QStringLiteral("--ini"), QStringLiteral("@utf8ini")} + toPdf) << 2
            << QStringLiteral("/temp.cds 不存在（這個路徑是以 UTF-8 寫的，列印設定檔的值應以 Big5 編碼）")
            << false;
        QTest::newRow("no customer file given")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@labels"),
                            QStringLiteral("--store"), QStringLiteral("@store")} +
                toPdf)
            << 0
            << QStringLiteral(
                   "quorrel-render: no customer file given (--data FILE, or tempfile in --ini); only "
                   "the store's parts are printed")
            << false;
        QTest::newRow("customer file missing")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@labels"), QStringLiteral("--data"),
                            QStringLiteral("/nope/temp.cds")} +
                toPdf)
            << 0
            << QStringLiteral(
                   "quorrel-render: /nope/temp.cds: the customer file does not exist; only the store's "
                   "parts are printed")
            << false;
        // The message is empty, so what counts besides the exit code is that the reader leaves no
        // -wal, -shm or -journal behind that was not there before.
        QTest::newRow("data file in WAL mode")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@labels"), QStringLiteral("--data"),
                            QStringLiteral("@wal0.cds")} +
                toPdf)
            << 0 << QString() << false;
        // Here files already lie beside the data file before the run. The same ones must be there
        // afterwards, so the reader may neither clear away the waiting rows nor add a file of its
        // own.
        QTest::newRow("data file in WAL mode, rows waiting in its -wal")
            << (QStringList{QStringLiteral("--template"), QStringLiteral("@labels"), QStringLiteral("--data"),
                            QStringLiteral("@wal2.cds")} +
                toPdf)
            << 0 << QString() << false;
    }

    // Replaces the keys by paths, puts an old file at the PDF's place, runs the program and
    // compares. The state beside the data files is taken before the run and again after it, and a
    // failed run must also have left the old PDF untouched.
    void refusesAndSaysWhy()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(bool, needsSmallDisk);
        // Must come before the paths are resolved and the old file is written: with m_smallDisk
        // empty they would point into the root folder.
        if (needsSmallDisk && m_smallDisk.isEmpty())
            QSKIP("no small tmpfs could be mounted (that needs root); the full-disk case is not run");
        // mkpath also succeeds when the folder is there, so repeating this for each row does no
        // harm.
        QVERIFY(QDir().mkpath(file(QStringLiteral("a-folder"))));
        m_files.insert(QStringLiteral("@folder"), file(QStringLiteral("a-folder")));
        m_files.insert(QStringLiteral("@smalldisk"), m_smallDisk + QStringLiteral("/pictures"));
        // An earlier good output stands where the new one goes, and must stay as it was.
        QString oldFile;
        for (QString& argument : arguments) {
            // What is no key, such as an option or a path like /dev/zero, stays as it is, being
            // its own default.
            argument = m_files.value(argument, argument);
            // The last PDF named is the one remembered. With out.pdf and then old.pdf, as in the
            // case of two PDF files, old.pdf gets the old content and is compared. Outputs that
            // are folders or devices leave oldFile empty, and the comparison is left out.
            if (argument.endsWith(QLatin1String(".pdf")) && !argument.startsWith(QLatin1String("/dev/")))
                oldFile = argument;
        }
        if (!oldFile.isEmpty())
            QCOMPARE(writeTextFile(oldFile, oldOutput), oldFile);

        const QStringList besideBefore = besideDataFiles(arguments);
        const Run run = render(arguments);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors.left(2000)));
        QCOMPARE(run.exitCode, exitCode);
        // However large the input, a message quotes a short part of it.
        for (const QString& line : run.errors.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 1000, qPrintable(line.left(2000)));
        // Reading leaves nothing beside the data files.
        QCOMPARE(besideDataFiles(arguments), besideBefore);
        // After a run that ended with 0 the old content has rightly been replaced, so it is
        // compared for failures only.
        if (exitCode != 0 && !oldFile.isEmpty()) {
            QFile old(oldFile);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), oldOutput);
            // Nothing half-written is left beside it.
            const QFileInfo info(oldFile);
            // For out.pdf the pattern is .out.pdf.* and such names begin with a dot. Without
            // QDir::Hidden they would not be listed on Unix, and the count would be 0 whatever was
            // left there.
            QCOMPARE(QDir(info.absolutePath())
                         .entryList({QLatin1Char('.') + info.fileName() + QStringLiteral(".*")},
                                    QDir::Files | QDir::Hidden)
                         .size(),
                     0);
        }
    }

    void sumsOfDecimalsAreExact_data()
    {
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<int>("pendingRows"); ///< more copies of the first row waiting in a -wal
        QTest::addColumn<QString>("total");
        // The first amount has 18 digits, more than a double can keep. Near that size neighbouring
        // doubles lie about 0.002 apart, so adding 0.0001 twice would change nothing; the exact
        // sum ends in .5680.
        QTest::newRow("money beyond a double's digits")
            << QStringList{QStringLiteral("12345678901234.5678"), QStringLiteral("0.0001"),
                           QStringLiteral("0.0001")}
            << 0 << QStringLiteral("12345678901234.5680");
        // The file holds 0.10 + 0.20 = 0.30, and two more copies of the first row wait in the
        // -wal, which makes 0.50. A reader that overlooked the -wal would print 0.30.
        QTest::newRow("rows waiting in a -wal count")
            << QStringList{QStringLiteral("0.10"), QStringLiteral("0.20")} << 2 << QStringLiteral("0.50");
    }

    void sumsOfDecimalsAreExact()
    {
        QFETCH(QStringList, amounts);
        QFETCH(int, pendingRows);
        QFETCH(QString, total);
        QList<QStringList> customers;
        for (const QString& amount : std::as_const(amounts)) {
            // Eight empty fields, of which the number at index 0 and the amount at index 7 are
            // filled in.
            QStringList row(8);
            row[0] = QStringLiteral("C%1").arg(customers.size() + 1);
            row[7] = amount; // AMOUNT, a decimal column
            customers << row;
        }
        // Each row of the table gets a data file of its own, so a -wal left by one case cannot lie
        // beside the data of another.
        const QString data = file(QStringLiteral("amounts-%1.cds").arg(pendingRows));
        QVERIFY(DataFile::customers(customers).write(data));
        // With no rows pending the file stays as it was written, so the first case does not go
        // through WAL mode at all.
        if (pendingRows > 0)
            QVERIFY(DataFile::makeWal(data, pendingRows));
        const QString pdf = file(QStringLiteral("sum.pdf"));
        const Run run =
            render({QStringLiteral("--template"),
                    writeTextFile(file(QStringLiteral("sum.rtm")),
                                  R"j({"kind": "page", "elements": [{"kind": "text", "x": 10, "y": 10,
                                              "width": 150, "height": 9, "text": "合計 ${sum(customer.AMOUNT)}"}]})j"),
                    QStringLiteral("--data"), data, QStringLiteral("--pdf"), pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const PdfText text = PdfText::read(pdf);
        QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
        // The label directly before the total pins its beginning, so a number with further digits
        // in front would not pass.
        QVERIFY2(text.pageText(0).contains(QStringLiteral("合計 ") + total), qPrintable(text.pageText(0)));
    }

    void aBarcodeThatCannotBeMadeLeavesItsBoxEmpty_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("made");
        QTest::newRow("Code 128 of a customer number")
            << QStringLiteral("code128") << QStringLiteral("@good-id") << true;
        QTest::newRow("Code 128 of Chinese text")
            << QStringLiteral("code128") << QStringLiteral("@chinese-id") << false;
        QTest::newRow("Code 128 too long")
            << QStringLiteral("code128") << QStringLiteral("@long-id") << false;
        QTest::newRow("QR code of a customer number")
            << QStringLiteral("qr") << QStringLiteral("@good-id") << true;
        QTest::newRow("QR code too long") << QStringLiteral("qr") << QStringLiteral("@huge-id") << false;
    }

    // A code that cannot be made must cost nothing but itself: the run still ends with 0, gives
    // one warning, leaves the box blank and prints the name below it.
    void aBarcodeThatCannotBeMadeLeavesItsBoxEmpty()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(bool, made);
        const QString pdf = file(QStringLiteral("barcode.pdf"));
        const Run run =
            render({QStringLiteral("--template"), m_files.value(QStringLiteral("@barcode-%1.rtm").arg(type)),
                    QStringLiteral("--data"), m_files.value(data), QStringLiteral("--pdf"), pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        // Compared both ways: a code that was made must give no warning, and one that was not must
        // give exactly one.
        QCOMPARE(run.errors.count(QStringLiteral("warning:")), made ? 0 : 1);
        // Ink in the barcode's box only when the code was made; the rest of the page is printed.
        QCOMPARE(darkDots(pdf, QRectF(9, 9, 82, 32)) > 0, made);
        // The box of the name as the template gives it. The barcode's box, 10, 10, 80 × 30, is
        // measured with 1 mm more on each side, which still ends well above this one at 41 mm.
        QVERIFY(darkDots(pdf, QRectF(10, 50, 80, 10)) > 0);
        const PdfText text = PdfText::read(pdf);
        QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
        // The whole text of the page, not a part of it, so the customer's number must not come out
        // as text even when the barcode was made.
        QCOMPARE(text.pageText(0), QStringLiteral("條碼客戶"));
    }

    // The bad byte stands between the first and second character of the name, so the text on both
    // sides of it has to survive: reading must neither stop at the byte nor drop the value.
    void textInABlobIsReadAsFarAsItCan()
    {
        const QString pdf = file(QStringLiteral("blob.pdf"));
        const Run run = render({QStringLiteral("--template"), m_files.value(QStringLiteral("@labels")),
                                QStringLiteral("--data"), m_files.value(QStringLiteral("@blob")),
                                QStringLiteral("--pdf"), pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.errors.count(QStringLiteral("warning:")), 1); // once for the file
        const PdfText text = PdfText::read(pdf);
        QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
        const QString page = text.pageText(0);
        QVERIFY2(page.contains(QStringLiteral("王")) && page.contains(QStringLiteral("大明 C001")),
                 qPrintable(page));
    }

    void aLongAddressGivesWayToTheAddressee_data()
    {
        // The number goes into the name of the template, so 5 means Kovrin5.rtm. The element
        // numbers and rectangles in the rows belong to those templates and must be changed along
        // with them.
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("repeats");      ///< times the 77 characters are written
        QTest::addColumn<QString>("lost");     ///< the warning's element and what; empty: none
        QTest::addColumn<QRectF>("addressee"); ///< mm on page 1, where the name must stay
        const QString line2 = QStringLiteral("line 2 cut");
        QTest::newRow("1 labels") << 1 << 1 << QStringLiteral("elements[1] (text): ") + line2
                                  << QRectF(0, 4.5, 70, 36);
        QTest::newRow("5 parcel label")
            << 5 << 1 << QStringLiteral("elements[2] (text): ") + line2 << QRectF(8, 5, 88, 36);
        QTest::newRow("2 envelope: fits") << 2 << 1 << QString() << QRectF(96, 73, 132, 24);
        // Four times 77 makes 308 characters, too many for the box that holds the address when it
        // is written once.
        QTest::newRow("2 envelope: 4 times")
            << 2 << 4 << QStringLiteral("elements[2] (text): ") + line2 << QRectF(96, 73, 132, 24);
        QTest::newRow("3 vertical envelope: fits") << 3 << 1 << QString() << QRectF(40, 46, 30, 160);
        QTest::newRow("3 vertical envelope: 4 times")
            << 3 << 4 << QStringLiteral("elements[2] (vtext): columns") << QRectF(40, 46, 30, 160);
    }

    // When the address is too long, it is the address that loses text and not the name. The test
    // checks this from both sides: the warning must say what was cut, and the company and person
    // must still stand in their area of the page.
    void aLongAddressGivesWayToTheAddressee()
    {
        QFETCH(int, layout);
        QFETCH(int, repeats);
        QFETCH(QString, lost);
        QFETCH(QRectF, addressee);
        // 77 characters: more than the demo table's column holds, as a site's wider one can.
        const QString address = QStringLiteral(
            "807113高雄市三民區建國二路一段一二三巷四五弄六七號八樓之九"
            "（國際貿易大樓東側入口右轉第三部電梯到達後左手邊最裡面那一間辦公室收件櫃台值班員代為簽收）");
        // Guards the text above against edits, since the cases that fit or do not fit were chosen
        // for this length.
        QCOMPARE(address.size(), 77);
        DataFile customers = DataFile::customers(
            {{QStringLiteral("C001"), QStringLiteral("長地址貿易"), QStringLiteral("王大明"), QString(),
              QString(), QString(), QStringLiteral("07-1234567"), QString(), address.repeated(repeats)}});
        const QString data = file(QStringLiteral("long-address.cds"));
        // A field added to the names needs a value in the row as well, here an empty one, so that
        // the two lists stay in step.
        customers.names << QStringLiteral("FREI_ADD");
        customers.rows[0] << QVariant();
        QVERIFY(customers.write(data));
        QStringList storeFields{QStringLiteral("S001"), QStringLiteral("小生文具行")};
        // Filled up to 26 fields first, because the assignments to index 6 and 7 below need
        // entries that exist; the list starts with two.
        while (storeFields.size() < 26)
            storeFields << QString();
        storeFields[6] = QStringLiteral("100");
        storeFields[7] = QStringLiteral("台北市中正區重慶南路一段10號");
        const QString store = file(QStringLiteral("store26.cds"));
        QVERIFY(DataFile::store(storeFields).write(store));
        const QString pdf = file(QStringLiteral("long-address-%1.pdf").arg(layout));
        const Run run = render(
            {QStringLiteral("--template"), QStringLiteral(KOVRIN_PROGRAM_DIR "/rtm/Kovrin%1.rtm").arg(layout),
             QStringLiteral("--data"), data, QStringLiteral("--store"), store, QStringLiteral("--pdf"), pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors)); // the print happens: the operator decides
        // One warning for the one customer, naming the element and what was lost.
        QCOMPARE(run.errors.count(QStringLiteral("warning:")), lost.isEmpty() ? 0 : 1);
        if (!lost.isEmpty()) {
            QVERIFY2(
                run.errors.contains(QStringLiteral("quorrel-render: warning: customer 1 (page 1): ") + lost),
                qPrintable(run.errors));
            // The address ends in these characters, so the warning has to quote what was cut and
            // not just report that something was.
            QVERIFY2(run.errors.contains(QStringLiteral("簽收")), qPrintable(run.errors));
        }
        const PdfText text = PdfText::read(pdf);
        QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
        const QString page = text.pageText(0);
        // The addressee keeps its place, whole (vertical text comes out a character a word).
        QString inPlace;
        // Pages count from 0 here. A word belongs to the area when its centre lies inside, so one
        // that sticks out a little at the edge still counts.
        for (const PdfWord& word : text.words) {
            if (word.page == 0 && addressee.contains(word.mm.center()))
                inPlace += word.text;
        }
        for (const QString& name : {QStringLiteral("長地址貿易"), QStringLiteral("王大明")}) {
            // Looked up one character at a time, because vertical text arrives as single
            // characters and their order in the list is not relied on.
            for (QChar c : name)
                QVERIFY2(inPlace.contains(c),
                         qPrintable(name + QStringLiteral(" not in its place: ") + page));
        }
        // Nothing runs into the stamp corner of the vertical envelope.
        for (const PdfWord& word : text.words)
            QVERIFY2(layout != 3 || !QRectF(6, 6, 26, 32).intersects(word.mm), qPrintable(word.text));
        // What was printed of the address stays inside the address's box: the start is there.
        QVERIFY2(QString(page).remove(QLatin1Char(' ')).contains(QStringLiteral("807113")) || layout == 3,
                 qPrintable(page));
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the code moc makes for it has to be included
// below; without it the program would not link.
QTEST_MAIN(tst_RenderFaults)
#include "tst_renderfaults.moc"
