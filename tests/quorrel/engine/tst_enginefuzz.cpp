/*
 * Feeds damaged templates and damaged data files to the report engine and the exchange reader, and
 * accepts just two outcomes: the input is processed, or an error is thrown whose message starts
 * with the file's path. Intact files are written once at the start. Each round then takes a seed
 * held in memory, damages it with a random generator of fixed seed, writes it over the same
 * scratch file and opens that. Templates are damaged as bytes or as a JSON tree, data files as
 * bytes alone.
 */
#include "DataFile.h"

#include "exchange/ExchangeReader.h"
#include "quorrel/engine/Report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using quorrel::Report;

namespace {

// Bounded: a fixed number of inputs, and a time limit that stops early on a slow machine
// (the sanitizer build runs several times slower).
constexpr int TemplateRounds = 2000;
constexpr int DataFileRounds = 600;
// Each of the two tests starts its own timer, so the limit holds for each of them. It is checked
// between rounds; a round that has begun is not interrupted.
constexpr qint64 TimeLimitMs = 25000;

const QList<QByteArray> fragments = {"${",
                                     "}",
                                     "${customer.CUST_NAME|omit}",
                                     "${zip(strip_zip(first(customer.BUSINESS_ADD, 'x')))}",
                                     "${sum(customer.AMOUNT)}",
                                     "${if(differ(customer.CON_MAN, 'x'), '', ' y')}",
                                     "\"kind\": \"vtext\"",
                                     "\"kind\": \"barcode\"",
                                     "\"type\": \"qr\"",
                                     "-1e308",
                                     "1e308",
                                     "0",
                                     "-0",
                                     "2147483648",
                                     "null",
                                     "[]",
                                     "{}",
                                     "\"\"",
                                     "\"\\u0000\"",
                                     "\"\\ud800\"",
                                     ",",
                                     ":",
                                     "\"rowsPerPage\": 1000",
                                     "\"minSize\": 0.5",
                                     "\"letterSpacing\": -10",
                                     "\"columnGap\": 0",
                                     "\"radius\": 2000",
                                     "\"file\": \"../x.png\"",
                                     "\"digits\": \"chinese\"",
                                     "\"dash\": \"之之之\"",
                                     "\"text\": \"（一）、12-3號…\"",
                                     "\"count\": 1000",
                                     "\"order\": \"columns\"",
                                     "\"giveWay\": 1",
                                     "${customer.CON_MAN|default:${store.Field1|default:${'}'}}}",
                                     "${first(first(first(first(first(first(first(first(first(seq)))))))))}"};

// Makes one to four random edits on its own copy, so the caller's seed stays whole. An edit needs
// a position inside the input, so the loop ends early once a cut has left nothing.
QByteArray mutate(QByteArray input, QRandomGenerator& random)
{
    const int edits = 1 + int(random.bounded(4));
    for (int e = 0; e < edits && !input.isEmpty(); ++e) {
        const int pos = int(random.bounded(int(input.size())));
        switch (random.bounded(5)) {
        case 0: // flip a byte
            input[pos] = char(random.bounded(256));
            break;
        case 1: // cut a run
            // The length runs from 0 to 40 and stops at the end of the input: with 5 bytes left
            // from pos, 0 to 5 are cut.
            input.remove(pos, int(random.bounded(1 + std::min<int>(40, int(input.size()) - pos))));
            break;
        case 2: // repeat a run
            // Up to 59 bytes from pos are copied and put in before themselves; mid() stops at the
            // end of the input by itself.
            input.insert(pos, input.mid(pos, int(random.bounded(60))));
            break;
        case 3: // put in a piece of template
            input.insert(pos, fragments[int(random.bounded(int(fragments.size())))]);
            break;
        default: { // change a number
            // The search for the digit runs from pos to the end and does not wrap around. When the
            // digit does not occur there, this edit changes nothing.
            qsizetype digit = input.indexOf(QByteArray::number(random.bounded(10)), pos);
            if (digit >= 0)
                input.replace(digit, 1, fragments[8 + int(random.bounded(5))]);
            break;
        }
        }
    }
    return input;
}

// Picks a value without regard to what stood in its place, so a number can land where a text or an
// object belongs. The pool holds numbers near the limit of a double, null, an empty text, names
// and templates that are valid elsewhere, and a small array and object.
QJsonValue randomValue(QRandomGenerator& random)
{
    static const QJsonValue pool[] = {
        -1e308,
        1e308,
        0,
        -5,
        0.001,
        1,
        3,
        24,
        100,
        400,
        1999,
        true,
        false,
        QJsonValue(),
        QStringLiteral("${customer.CUST_NAME} ${seq}/${count}"),
        QString(),
        QStringLiteral("grid"),
        QStringLiteral("table"),
        QStringLiteral("vtext"),
        QStringLiteral("boxes"),
        QStringLiteral("barcode"),
        QStringLiteral("guide"),
        QStringLiteral("${zip(customer.BILL_ADD)|default:無}"),
        QStringLiteral("#10"),
        QStringLiteral("（十二）12-3號，〔a〕…\n${store.Field7|omit}"),
        QStringLiteral("columns"),
        QStringLiteral("qr"),
        QStringLiteral("${customer.CON_MAN}${customer.CON_MAN}${customer.CON_MAN}"), // too long for a barcode
        QJsonArray{1, 2},
        QJsonObject{{QStringLiteral("size"), 1}},
    };
    return pool[random.bounded(int(std::size(pool)))];
}

/// Replaces one value somewhere in the tree with another of any type.
QJsonValue mutateTree(const QJsonValue& value, QRandomGenerator& random, int depth = 0)
{
    // One random key or index is followed at each level, so a call changes a single path through
    // the tree. On each level below the root there is a chance of one in eight that the whole
    // subtree is replaced instead of entered.
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        // The root has to stay an object, because the caller takes the result with toObject(),
        // which would turn anything else into an empty object. When the chance hits at depth 0,
        // the tree therefore comes back unchanged.
        if (object.isEmpty() || random.bounded(8) == 0)
            return depth == 0 ? QJsonValue(object) : randomValue(random);
        const QString key = object.keys()[random.bounded(int(object.size()))];
        // Qt's JSON objects and arrays are values: the changed child has to be written back into
        // the copy on every level, or the edit would be lost.
        object[key] = mutateTree(object[key], random, depth + 1);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        if (array.isEmpty() || random.bounded(8) == 0)
            return randomValue(random);
        const int i = int(random.bounded(int(array.size())));
        // The copy is appended before element i is changed, so it keeps the old value: [a, b] with
        // i = 0 becomes [a, b, a], and then the first a is mutated.
        if (random.bounded(6) == 0)
            array.append(array[i]); // one more of the same element
        array[i] = mutateTree(array[i], random, depth + 1);
        return array;
    }
    return randomValue(random);
}

} // namespace

class tst_EngineFuzz : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The intact files, written in initTestCase. Both tests build on them, so neither may damage
    // them in place; the damaged bytes go to files of their own.
    QString m_data, m_store;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_data = m_dir.filePath(QStringLiteral("temp.cds"));
        m_store = m_dir.filePath(QStringLiteral("temp2.cds"));
        // A full row, a row with nothing but its ID, and a row with a value of 300 digits. The
        // empty name in the third row is replaced below.
        DataFile customers = DataFile::customers(
            {{QStringLiteral("C001"), QStringLiteral("高雄五金行"), QStringLiteral("王先生"),
              QStringLiteral("807"), QStringLiteral("807113高雄市三民區九如一路385號"), QString(),
              QStringLiteral("07-1234567"), QStringLiteral("1.5")},
             {QStringLiteral("C002"), QString(), QString(), QString(), QString(), QString(), QString(),
              QString()},
             {QStringLiteral("北區03"), QString(), QString(300, QLatin1Char('9'))}});
        // A name kept as a blob with bytes that are no UTF-8, as a hand-made file can hold it.
        customers.rows[2][1] = QByteArray("\xE7\x8E\x8B\xFF\xC0\xAF");
        QVERIFY(customers.write(m_data));
        QVERIFY(DataFile::store({QStringLiteral("S001"),
                                 QStringLiteral("小生文具行"),
                                 {},
                                 {},
                                 {},
                                 {},
                                 QStringLiteral("100"),
                                 QStringLiteral("100台北市中正區一段1號"),
                                 QStringLiteral("02-2345678")})
                    .write(m_store));
    }

    // Whatever the template holds, it must either paint or end in a quorrel::Error. An exception
    // of another type is not caught here and so fails the run.
    void templatesGiveAnErrorOrARendering()
    {
        QList<QByteArray> seeds;
        for (const QString& name :
             QDir(QStringLiteral(QUORREL_EXAMPLES_DIR)).entryList({QStringLiteral("*.rtm")})) {
            QFile file(QDir(QStringLiteral(QUORREL_EXAMPLES_DIR)).filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            seeds << file.readAll();
        }
        // Also guards the choice of a seed below, which takes the remainder by the number of seeds
        // and cannot work with none.
        QVERIFY(seeds.size() >= 3);
        // The fixed seed gives the same sequence of numbers on every run, so a failing round can
        // be repeated with the same examples.
        QRandomGenerator random(20261215);
        QElapsedTimer timer;
        timer.start();
        int rendered = 0, refused = 0;
        const QString path = m_dir.filePath(QStringLiteral("fuzz.rtm"));
        for (int round = 0; round < TemplateRounds && timer.elapsed() < TimeLimitMs; ++round) {
            // Half the inputs are byte-level damage, half are well-formed JSON with odd values.
            const QByteArray& seed = seeds[round % seeds.size()];
            QByteArray input;
            if (round % 2 == 0) {
                input = mutate(seed, random);
            } else {
                // The seed is parsed afresh each time, so edits do not pile up from round to
                // round.
                QJsonValue tree = QJsonDocument::fromJson(seed).object();
                for (int edits = 1 + int(random.bounded(3)); edits > 0; --edits)
                    tree = mutateTree(tree, random);
                input = QJsonDocument(tree.toObject()).toJson();
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(input);
            // Closing writes out what QFile still buffers; without it the report could open an
            // incomplete template.
            file.close();
            try {
                auto report = Report::open({path, m_data, m_store, QDate(2026, 12, 15)});
                // This number is drawn only when the template was accepted. A change in what
                // Report::open accepts therefore shifts the random sequence and with it the inputs
                // of the later rounds.
                report->setFirstLabel(int(random.bounded(30)));
                // At 400 dots a metre, 60 by 80 pixels stand for 150 by 200 mm.
                QImage image(60, 80, QImage::Format_RGB32);
                image.setDotsPerMeterX(400); // about 10 dpi: the painting runs, the pixels do not matter
                image.setDotsPerMeterY(400);
                QPainter painter(&image);
                report->paintPage(painter, 0);
                // The last page is painted with other settings than the first. In a report of one
                // page this is page 0 a second time.
                report->paintPage(painter, report->pageCount() - 1, {false, QPointF(1, 1), 1.01});
                // Reached only after both pages were painted; an Error thrown while painting
                // counts as refused, like one thrown on opening.
                ++rendered;
            } catch (const quorrel::Error& e) {
                // The data files are intact, so the message has to name the template.
                QVERIFY2(e.message().startsWith(path + QStringLiteral(": ")), qPrintable(e.message()));
                ++refused;
            }
        }
        qInfo("%d templates rendered, %d refused with a message", rendered, refused);
        // If either count were zero, the damage would be too heavy or too light to exercise both
        // outcomes.
        QVERIFY(rendered > 0 && refused > 0);
    }

    // Like the templates: either every value can be fetched, or an exchange::Error names the file.
    void dataFilesGiveAnErrorOrTheirRows()
    {
        // The file as written, and in WAL mode: a reader must leave nothing beside either.
        QList<QByteArray> seeds;
        // The switch to WAL mode is made on a copy, so that the first seed keeps the file as
        // DataFile wrote it.
        const QString wal = m_dir.filePath(QStringLiteral("wal.cds"));
        QVERIFY(QFile::copy(m_data, wal));
        QVERIFY(DataFile::makeWal(wal));
        for (const QString& name : {m_data, wal}) {
            QFile original(name);
            QVERIFY(original.open(QIODevice::ReadOnly));
            seeds << original.readAll();
        }
        QRandomGenerator random(1215);
        QElapsedTimer timer;
        timer.start();
        int read = 0, refused = 0;
        const QString path = m_dir.filePath(QStringLiteral("fuzz.cds"));
        for (int round = 0; round < DataFileRounds && timer.elapsed() < TimeLimitMs; ++round) {
            QByteArray bytes = seeds[round % seeds.size()];
            const int flips = 1 + int(random.bounded(8));
            // Only the first flip can fall into the 100 bytes of the header, and does so in about
            // one round of four. The others land at byte 100 or later, which needs seeds longer
            // than 100 bytes.
            for (int i = 0; i < flips; ++i) {
                // Mostly past SQLite's header, where a damaged page is found only when read.
                const int pos = i == 0 && random.bounded(4) == 0
                                    ? int(random.bounded(100))
                                    : 100 + int(random.bounded(int(bytes.size()) - 100));
                bytes[pos] = char(random.bounded(256));
            }
            // One round in ten also cuts the file short, at any length down to 0 bytes.
            if (random.bounded(10) == 0)
                bytes.truncate(int(random.bounded(int(bytes.size()))));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();
            try {
                // The reader lives inside the try block, so it is gone, whatever the outcome,
                // before the next round overwrites its file.
                exchange::ExchangeReader reader(path);
                // All fields are asked for and each value is fetched below, so that damage in any
                // column is met.
                QList<int> all;
                for (int i = 0; i < reader.fields().size(); ++i)
                    all << i;
                const exchange::ExchangeRows rows = reader.readRows(all);
                for (int row = 0; row < rows.rowCount(); ++row) {
                    for (int column = 0; column < rows.columnCount(); ++column)
                        rows.value(row, column).size();
                }
                ++read;
            } catch (const exchange::Error& e) {
                QVERIFY2(e.message().startsWith(path + QStringLiteral(": ")), qPrintable(e.message()));
                ++refused;
            }
        }
        // SQLite keeps -wal and -shm files beside a database in WAL mode. One look at the folder
        // after the last round covers what any of the rounds left behind.
        QCOMPARE(
            QDir(m_dir.path()).entryList({QStringLiteral("*-wal"), QStringLiteral("*-shm")}, QDir::Files),
            QStringList());
        qInfo("%d data files read, %d refused with a message", read, refused);
        // Asks only that at least one round ran; how many of the damaged files are still readable
        // is left open.
        QVERIFY(read + refused > 0);
    }
};

QTEST_MAIN(tst_EngineFuzz)
#include "tst_enginefuzz.moc"
