/*
 * Writes small data files, some of them altered afterwards with plain SQL, and checks what the
 * exchange reader makes of them. Opening a reader checks the file and its field list; readRows
 * then fetches chosen columns, whose values come back as text along with a warning about bytes
 * that are not UTF-8. The tests also hold the reader to leaving the file and its folder as they
 * were, so each closes its reader before it looks at them again. All tests share one temporary
 * folder and therefore use different file names.
 */
#include "DataFile.h"

#include "exchange/ExchangeReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using exchange::ExchangeReader;

namespace {

// Covers the content alone, so a changed time stamp would not count as a change of the file.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Alters a file behind DataFile's back, to make states it does not write by itself. The statement
// runs only if the file could be opened.
bool runSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // SQLite hands out a connection even when opening fails, so it is closed in either case. The
    // file is then free before a reader opens it.
    sqlite3_close(db);
    return ok;
}

} // namespace

class tst_ExchangeReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void readsFieldsAndCurrentValuesAsText()
    {
        DataFile file;
        file.names =
            QStringList{QStringLiteral("CUST_ID"), QStringLiteral("CUST_NAME"), QStringLiteral("COUNT"),
                        QStringLiteral("RATE"),    QStringLiteral("AMOUNT"),    QStringLiteral("CR_DATE")};
        file.kinds =
            QStringList{QStringLiteral("text"),  QStringLiteral("memo"),    QStringLiteral("integer"),
                        QStringLiteral("float"), QStringLiteral("decimal"), QStringLiteral("date")};
        // The first row has a value of each kind, with the decimal and the date given as text; the
        // second has nothing but its ID.
        file.rows << QVariantList{QStringLiteral("C001"),   QStringLiteral("高雄五金行"), 42, 0.5,
                                  QStringLiteral("-12.50"), QStringLiteral("2026-12-15")}
                  << QVariantList{
                         QStringLiteral("C002"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        const QString path = m_dir.filePath(QStringLiteral("values.cds"));
        QVERIFY(file.write(path));
        const QByteArray before = fileHash(path);

        {
            // The inner scope closes the reader before the file is hashed again, so that anything
            // written on closing would show as well.
            ExchangeReader reader(path);
            QCOMPARE(reader.fields().size(), 6);
            QCOMPARE(reader.fields()[1].name, QStringLiteral("CUST_NAME"));
            QCOMPARE(reader.fields()[1].kind, exchange::FieldKind::Memo);
            QCOMPARE(reader.fields()[4].kind, exchange::FieldKind::Decimal);
            // Names are found without regard to case; an unknown name gives -1.
            QCOMPARE(reader.fieldIndex(QStringLiteral("cr_date")), 5);
            QCOMPARE(reader.fieldIndex(QStringLiteral("NOPE")), -1);

            // Only the columns asked for, in the order asked for.
            const exchange::ExchangeRows rows = reader.readRows({4, 1, 2, 3, 5});
            QCOMPARE(rows.rowCount(), 2);
            QCOMPARE(rows.columnCount(), 5);
            // Columns count in the list asked for, not in the file: with {4, 1, 2, 3, 5}, column 0
            // is AMOUNT and column 4 is CR_DATE. The decimal keeps its last zero.
            QCOMPARE(rows.value(0, 0), QStringLiteral("-12.50"));
            QCOMPARE(rows.value(0, 1), QStringLiteral("高雄五金行"));
            QCOMPARE(rows.value(0, 2), QStringLiteral("42"));
            QCOMPARE(rows.value(0, 3), QStringLiteral("0.5"));
            QCOMPARE(rows.value(0, 4), QStringLiteral("2026-12-15"));
            for (int column = 0; column < 5; ++column)
                QCOMPARE(rows.value(1, column), QString()); // nulls read as empty text
            // The rows are 0 and 1; asking for a row past the end gives empty text.
            QCOMPARE(rows.value(2, 0), QString());
        }
        QCOMPARE(fileHash(path), before); // read-only: the file is left as it was
    }

    void readsTextThatIsNotUtf8AsFarAsItCan()
    {
        DataFile file;
        file.names =
            QStringList{QStringLiteral("CUST_ID"), QStringLiteral("CUST_NAME"), QStringLiteral("PHOTO")};
        file.kinds = QStringList{QStringLiteral("text"), QStringLiteral("text"), QStringLiteral("blob")};
        // Text kept as blobs and a text with a byte that is no UTF-8, as hand-made files hold them.
        file.rows << QVariantList{QStringLiteral("C001"), QByteArray("\xE7\x8E\x8B\xE5\xA4\xA7"),
                                  QByteArray("\xE6\x98\x8E")}
                  << QVariantList{QStringLiteral("C002"), QByteArray("\xE7\x8E\x8B\xFF\xE6\x98\x8E"),
                                  QVariant()};
        const QString path = m_dir.filePath(QStringLiteral("not-utf8.cds"));
        QVERIFY(file.write(path));
        // A QString cannot carry a stray byte into a text column, so SQL puts it there. The bytes
        // are C, 0, one that is never valid in UTF-8, and 3.
        QVERIFY(runSql(path, "UPDATE rows SET CUST_ID = CAST(X'4330FF33' AS TEXT) WHERE rowid = 2"));

        ExchangeReader reader(path);
        // Fields 1 and 2 are of kind text and blob; the bytes of both are read as UTF-8.
        const exchange::ExchangeRows good = reader.readRows({1, 2});
        QCOMPARE(good.value(0, 0), QStringLiteral("王大"));
        QCOMPARE(good.value(0, 1), QStringLiteral("明"));
        // Only the bad byte is replaced; the characters on either side of it survive.
        QCOMPARE(good.value(1, 0), QStringLiteral("王\uFFFD明"));
        // The warning counts just the columns asked for: the damaged CUST_ID in the same row is
        // not part of this read. Rows are counted from 1 in the message, so index 1 is row 2.
        QCOMPARE(good.warning(),
                 path +
                     QStringLiteral(": 1 value is not UTF-8 text (the first in row 2, field \"CUST_NAME\"); "
                                    "what cannot be read is printed as \uFFFD"));
        // With CUST_ID included there are two bad values, both in row 2, and CUST_ID is named as
        // the first.
        const exchange::ExchangeRows both = reader.readRows({0, 1});
        QCOMPARE(both.value(1, 0), QStringLiteral("C0\uFFFD3"));
        QVERIFY2(both.warning().contains(QStringLiteral(": 2 values are not UTF-8 text (the first in row 2, "
                                                        "field \"CUST_ID\")")),
                 qPrintable(both.warning()));
        QCOMPARE(reader.readRows({0}).value(0, 0), QStringLiteral("C001"));
        // The null in the second row gives no warning either.
        QCOMPARE(reader.readRows({2}).warning(), QString()); // good text, no word
    }

    void refusesFilesNotOurs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("another application")
            << QStringLiteral("other.cds")
            << QStringLiteral("is not a data file of this program (application id 0x00000000, "
                              "expected 0x4b56524e)");
        QTest::newRow("newer format")
            << QStringLiteral("newer.cds")
            << QStringLiteral("was written in a newer format (version 2; this program reads version 1)");
        QTest::newRow("not a database")
            << QStringLiteral("text.cds")
            << QStringLiteral("is not a data file of this program (file is not a database)");
        QTest::newRow("no field list")
            << QStringLiteral("nofields.cds") << QStringLiteral("is damaged: its field list cannot be read");
        QTest::newRow("field without column")
            << QStringLiteral("nocolumn.cds")
            << QStringLiteral("is damaged: field \"CUST_NAME\" has no column in the rows");
        QTest::newRow("unknown kind")
            << QStringLiteral("kind.cds")
            << QStringLiteral("is damaged: field \"CUST_ID\" has an unknown kind \"money\"");
        // The test has no branch for this name and writes nothing, so the path leads to no file.
        QTest::newRow("missing") << QStringLiteral("missing.cds")
                                 << QStringLiteral("the data file does not exist");
    }

    void refusesFilesNotOurs()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        const QString path = m_dir.filePath(name);
        // Each case starts from a good file and changes one thing, so the refusal can be traced to
        // that change. The text file is the exception and is written from scratch.
        DataFile file = DataFile::customers({{QStringLiteral("C001"), QStringLiteral("王")}});
        if (name == QLatin1String("other.cds")) {
            file.applicationId = 0;
            QVERIFY(file.write(path));
        } else if (name == QLatin1String("newer.cds")) {
            file.version = 2;
            QVERIFY(file.write(path));
        } else if (name == QLatin1String("text.cds")) {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            // The 27 bytes repeated 100 times make 2700, well beyond the 100 bytes of an SQLite
            // header, so the file is refused for its content and not for being short.
            text.write(QByteArray("CUST_ID,CUST_NAME\nC001,王\n").repeated(100));
        } else if (name == QLatin1String("nofields.cds")) {
            QVERIFY(file.write(path));
            QVERIFY(runSql(path, "DROP TABLE fields"));
        } else if (name == QLatin1String("nocolumn.cds")) {
            QVERIFY(file.write(path));
            // The list in the fields table still names CUST_NAME, which leaves a field without a
            // column.
            QVERIFY(runSql(path, "ALTER TABLE rows DROP COLUMN CUST_NAME"));
        } else if (name == QLatin1String("kind.cds")) {
            QVERIFY(file.write(path));
            QVERIFY(runSql(path, "UPDATE fields SET kind = 'money' WHERE position = 0"));
        }
        try {
            // The constructor alone has to refuse the file; no rows are asked for.
            ExchangeReader reader(path);
            QFAIL("the file was accepted");
        } catch (const exchange::Error& e) {
            // The two characters after the path are the colon and the blank.
            QCOMPARE(e.message().left(path.size() + 2), path + QStringLiteral(": "));
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    void readsAWalFileAndLeavesNothingBesideIt_data()
    {
        QTest::addColumn<int>("pendingRows"); ///< committed rows waiting in the -wal
        QTest::addColumn<bool>("withShm");
        QTest::newRow("everything in the file") << 0 << false;
        QTest::newRow("rows waiting in its -wal") << 2 << false;
        QTest::newRow("rows waiting in its -wal, with its -shm") << 2 << true;
    }

    void readsAWalFileAndLeavesNothingBesideIt()
    {
        QFETCH(int, pendingRows);
        QFETCH(bool, withShm);
        // Each data row gets a folder of its own, such as wal-2-1 for the last, so the listings
        // below show the files of that case alone.
        const QString folder = m_dir.filePath(QStringLiteral("wal-%1-%2").arg(pendingRows).arg(withShm));
        QVERIFY(QDir().mkpath(folder));
        // A name that a file: URI must escape.
        const QString path = folder + QStringLiteral("/temp #1 ?100%.cds");
        QVERIFY(DataFile::customers({{QStringLiteral("C001"), QStringLiteral("高雄五金行")}}).write(path));
        QVERIFY(DataFile::makeWal(path, pendingRows, withShm));
        const QStringList before = QDir(folder).entryList(QDir::Files);
        // Checks the preparation before the reader is tried: two pending rows with the -shm kept
        // must give three files.
        QCOMPARE(before.size(), 1 + (pendingRows > 0 ? 1 : 0) + (withShm ? 1 : 0));
        {
            ExchangeReader reader(path);
            const exchange::ExchangeRows rows = reader.readRows({1});
            // With two rows pending there must be three; a reader that passed over the -wal would
            // find only the one in the main file.
            QCOMPARE(rows.rowCount(), 1 + pendingRows);
            QCOMPARE(rows.value(pendingRows, 0), QStringLiteral("高雄五金行"));
        }
        // The list must neither grow nor shrink: SQLite normally removes the -wal when the last
        // connection closes, which would change a file that is only to be read.
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
    }

    void readsManyRowsCompactly()
    {
        DataFile file = DataFile::customers({});
        // The number is padded with zeros to five digits, so row 42 has the ID C00042. The last
        // row and one from the middle are checked below.
        for (int i = 0; i < 20000; ++i)
            file.rows << QVariantList{QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')),
                                      QStringLiteral("客戶%1").arg(i)};
        const QString path = m_dir.filePath(QStringLiteral("many.cds"));
        QVERIFY(file.write(path));
        ExchangeReader reader(path);
        const exchange::ExchangeRows rows = reader.readRows({0, 1});
        QCOMPARE(rows.rowCount(), 20000);
        QCOMPARE(rows.value(19999, 0), QStringLiteral("C19999"));
        QCOMPARE(rows.value(12345, 1), QStringLiteral("客戶12345"));
    }
};

QTEST_MAIN(tst_ExchangeReader)
#include "tst_exchangereader.moc"
