/*
 * Tests the client data set on its own: opening, editing, posting, moving, field rules and the
 * table model on top of it. A chain stands for the window's setup, in which rows flow from a
 * memory table or a database query through a provider into the data set, and typed fields read and
 * change the current row. Most tests use the memory rows for speed of setup, and one test checks
 * that they equal what the database returns. Posting follows a fixed order that many tests rely
 * on: pending editors write their text, required fields are checked, the before-post hook runs,
 * and only then does the row leave edit.
 */
#include "FailureOf.h"
#include "MemoryRows.h"
#include "ProgramFolder.h"
#include "TestDatabase.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dataset/MemoryTable.h"
#include "dbx/DatabaseError.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"
#include "grid/DataSetModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

using ds::ClientDataSet;
using ds::Field;
using ds::FieldKind;
using State = ds::ClientDataSet::State;

namespace {

// This one text creates the database table and also supplies the columns of the memory table. P2
// has nulls and P3 an empty memo, so the two can be told apart. PRICE and EXTRA come last and get
// no declared field.
const QString kSchema = QStringLiteral(R"(
CREATE TABLE PEOPLE (
  FLAG CHAR(1),
  MEMO BLOB SUB_TYPE TEXT,
  ID VARCHAR(10) NOT NULL PRIMARY KEY,
  NAME VARCHAR(8),
  RATE DOUBLE PRECISION,
  DAYS INTEGER,
  PRICE NUMERIC(15,2),
  EXTRA VARCHAR(20)
);
INSERT INTO PEOPLE VALUES ('Y', '老客戶', 'P1', '王小明', 0.5, 30, 1.25, '隨行一');
INSERT INTO PEOPLE VALUES (NULL, NULL, 'P2', '李大同', NULL, NULL, NULL, NULL);
INSERT INTO PEOPLE VALUES ('N', '', 'P3', 'Acme', 2, 7, 0, 'x');
)");

/// The rows of PEOPLE as kSchema inserts them, in ID order.
std::unique_ptr<ds::MemoryTable> peopleInMemory()
{
    // Taking the columns from the schema text keeps both sources alike when a column is added; the
    // values below still have to be changed by hand.
    auto table = std::make_unique<ds::MemoryTable>(MemoryRows::columnsOf(kSchema));
    table->addRow({QStringLiteral("Y"), QStringLiteral("老客戶"), QStringLiteral("P1"),
                   QStringLiteral("王小明"), QStringLiteral("0.5"), QStringLiteral("30"),
                   QStringLiteral("1.25"), QStringLiteral("隨行一")});
    // An empty brace pair makes a null QString, which stands for a database null; the row below
    // uses a non-null empty string for its memo instead.
    table->addRow({{}, {}, QStringLiteral("P2"), QStringLiteral("李大同"), {}, {}, {}, {}});
    // The price is written as 0.00 because the column has two decimals and the values must match
    // the database's form exactly.
    table->addRow({QStringLiteral("N"), QStringLiteral(""), QStringLiteral("P3"), QStringLiteral("Acme"),
                   QStringLiteral("2"), QStringLiteral("7"), QStringLiteral("0.00"), QStringLiteral("x")});
    return table;
}

/// Where the rows come from: memory for what the data set does with them, the database for
/// the database path.
enum class Rows { InMemory, InDatabase };

/// PEOPLE in a database, with a connection and the query of the provider.
struct PeopleDatabase
{
    // Built from top to bottom: the folder needs the database and the query needs the connection.
    TestDatabase db{kSchema};
    ProgramFolder folder{db};
    dbx::SqlConnection connection;
    dbx::SqlQuery query{QStringLiteral("SQL_People"), &connection};

    PeopleDatabase()
    {
        folder.configure(connection);
        query.setSql(QStringLiteral("select * from PEOPLE order by ID"));
    }
};

/// The provider chain of a client data set, owned like the window owns them, over PEOPLE in
/// memory or in a database.
struct Chain
{
    // Both row sources are declared before the owner, so they are destroyed after it. The provider
    // and the data set, which point at them, are the owner's children and go first.
    std::unique_ptr<PeopleDatabase> database;
    std::unique_ptr<ds::MemoryTable> table;
    QObject owner;
    ds::DataSetProvider* provider = new ds::DataSetProvider(QStringLiteral("DSP_People"), &owner);
    ClientDataSet* dataSet = new ClientDataSet(QStringLiteral("CDS_People"), &owner);

    explicit Chain(Rows rows = Rows::InMemory)
    {
        if (rows == Rows::InDatabase) {
            database = std::make_unique<PeopleDatabase>();
            provider->setDataSet(&database->query);
        } else {
            table = peopleInMemory();
            provider->setRowSource(table.get());
        }
        // The data set knows its provider by name here, and both have the same owner, as in the
        // window.
        dataSet->setProviderName(QStringLiteral("DSP_People"));
    }
    /// The people in memory become none.
    void emptyList()
    {
        // The new table copies the old one's columns before the assignment frees the old table,
        // and the provider is pointed at the new one right after. This works only for a chain in
        // memory, as the other kind has no table. Rows already loaded are not touched, so close
        // the data set before and open it after.
        table = std::make_unique<ds::MemoryTable>(table->columns());
        provider->setRowSource(table.get());
    }
    void declareFields()
    {
        // Six fields for eight columns. The sizes are partly wrong on purpose for the opening
        // test: NAME is declared wider than its column, ID narrower.
        dataSet->addField({QStringLiteral("FLAG"), FieldKind::Text, 1, false, QStringLiteral("選擇"), 4});
        dataSet->addField({QStringLiteral("MEMO"), FieldKind::Memo, 0, false, {}, 10});
        dataSet->addField({QStringLiteral("ID"), FieldKind::Text, 10, true, QStringLiteral("代號"), 10});
        dataSet->addField({QStringLiteral("NAME"), FieldKind::Text, 50, false, QStringLiteral("名稱"), 20});
        dataSet->addField({QStringLiteral("RATE"), FieldKind::Float, 0, false, {}, 10});
        dataSet->addField({QStringLiteral("DAYS"), FieldKind::Integer, 0, false, {}, 10});
    }
    // Declares the fields as well, so call it once per chain; tests that reopen call the data
    // set's own open.
    void open()
    {
        if (database) {
            QVERIFY2(database->db.isValid(), qPrintable(database->db.error()));
            database->connection.open();
        }
        declareFields();
        dataSet->open();
    }
    QStringList ids() const
    {
        QStringList out;
        for (int r = 0; r < dataSet->rowCount(); ++r)
            out << dataSet->text(r, dataSet->fieldByName(QStringLiteral("ID")));
        return out;
    }
};

} // namespace

class TestDataSet : public QObject
{
    Q_OBJECT

private slots:
    // The people in memory, which most tests below use, are those the database gives.
    void thePeopleInMemoryAreThoseOfTheDatabase()
    {
        Chain inMemory;
        inMemory.open();
        Chain inDatabase(Rows::InDatabase);
        inDatabase.open();
        // Fixes the number of rows first, since two empty lists would also give equal dumps.
        QCOMPARE(inMemory.dataSet->rowCount(), 3);
        QCOMPARE(MemoryRows::dump(*inMemory.dataSet), MemoryRows::dump(*inDatabase.dataSet));
    }

    void opensAllRowsWithEveryColumn()
    {
        Chain c(Rows::InDatabase);
        c.open();
        ClientDataSet& d = *c.dataSet;
        QCOMPARE(d.state(), State::Browse);
        QCOMPARE(c.ids(), QStringLiteral("P1 P2 P3").split(QLatin1Char(' ')));
        QCOMPARE(d.currentRow(), 0);
        QCOMPARE(d.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("王小明"));
        // CHAR(1) of BIG_5 arrives as two bytes, blank-padded; the field shows its one byte.
        QCOMPARE(d.fieldByName(QStringLiteral("FLAG")).asString(), QStringLiteral("Y"));
        QCOMPARE(d.fieldByName(QStringLiteral("RATE")).asString(), QStringLiteral("0.5"));
        QCOMPARE(d.fieldByName(QStringLiteral("DAYS")).asString(), QStringLiteral("30"));
        QCOMPARE(d.fieldByName(QStringLiteral("MEMO")).asString(), QStringLiteral("老客戶"));
        // Columns without a field travel with the rows.
        QCOMPARE(int(d.columns().size()), 8);
        // A column without a field has no accessor, so its raw cell is decoded with the column's
        // kind.
        QCOMPARE(d.decode(d.cell(0, 7), d.columns()[7].kind), QStringLiteral("隨行一"));
        QCOMPARE(d.decode(d.cell(0, 6), d.columns()[6].kind), QStringLiteral("1.25"));
        // A narrower column narrows the field (VARCHAR(8) holds 16 bytes of Big5); a wider
        // one leaves it as declared.
        QCOMPARE(d.fieldByName(QStringLiteral("NAME")).size(), 16);
        QCOMPARE(d.fieldByName(QStringLiteral("ID")).size(), 10);
        // P2's null flag and P3's empty memo arrive as two different things.
        QVERIFY(d.isNull(1, d.fieldByName(QStringLiteral("FLAG"))));
        QVERIFY(!d.isNull(2, d.fieldByName(QStringLiteral("MEMO"))));
    }

    void openFailsOnColumnsThatDoNotFit_data()
    {
        QTest::addColumn<QString>("name");
        // The kind travels through the table as an int and is cast back to FieldKind in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        // Messages name the field by its label when it has one and by its column name otherwise.
        QTest::newRow("missing, labelled") << "PHONE" << int(FieldKind::Text) << "電話"
                                           << "CDS_People: Field '電話' not found";
        QTest::newRow("missing, unlabelled") << "PHONE" << int(FieldKind::Text) << ""
                                             << "CDS_People: Field 'PHONE' not found";
        QTest::newRow("decimal for float")
            << "PRICE" << int(FieldKind::Float) << ""
            << "CDS_People: Type mismatch for field 'PRICE', expecting: Float actual: BCD";
        QTest::newRow("text for memo")
            << "EXTRA" << int(FieldKind::Memo) << "附註"
            << "CDS_People: Type mismatch for field '附註', expecting: Memo actual: String";
    }
    void openFailsOnColumnsThatDoNotFit()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(QString, expected);
        Chain c;
        c.declareFields();
        // The bad field is added after the good ones, so the failure comes when some fields have
        // already matched. The data set must still end up closed and without rows.
        c.dataSet->addField({name, FieldKind(kind), 20, false, label, 10});
        QCOMPARE(failureOf([&] { c.dataSet->open(); }), expected);
        QVERIFY(!c.dataSet->isActive());
        QCOMPARE(c.dataSet->rowCount(), 0);
    }

    void aFieldOfAColumnOnlyKindIsRefused()
    {
        // Fields are text, memo or numbers; dates and the like are columns only.
        ClientDataSet d(QStringLiteral("CDS_People"));
        QCOMPARE(failureOf([&] {
                     d.addField({QStringLiteral("BORN"), FieldKind::Date, 0, false, {}, 10});
                 }),
                 QStringLiteral("CDS_People: Field 'BORN' cannot be of kind Date"));
        QCOMPARE(d.fieldCount(), 0);
    }

    void commandTextReplacesTheProvidersAndCloseDropsChanges()
    {
        Chain c(Rows::InDatabase);
        c.open();
        ClientDataSet& d = *c.dataSet;
        d.edit();
        d.fieldByName(QStringLiteral("FLAG")).setAsString(QStringLiteral("Y"));
        // Closing does not post: the open edit is simply dropped.
        d.close();
        d.setCommandText(QStringLiteral("SELECT * FROM PEOPLE WHERE FLAG = 'Y' ORDER BY ID"));
        d.open();
        QCOMPARE(c.ids(), QStringList{QStringLiteral("P1")});
        // The command text replaces the query's SQL only for that opening, so clearing it later
        // would bring back the provider's own select.
        QCOMPARE(c.database->query.sql(), QStringLiteral("select * from PEOPLE order by ID"));
    }

    void editPostAndCancel()
    {
        Chain c;
        c.open();
        ClientDataSet& d = *c.dataSet;
        // The reference stays usable through edits, cancels and posts, as the field reads
        // whichever row is current.
        Field& name = d.fieldByName(QStringLiteral("NAME"));
        QCOMPARE(failureOf([&] { name.setAsString(QStringLiteral("x")); }),
                 QStringLiteral("CDS_People: Dataset not in edit or insert mode"));

        d.edit();
        QCOMPARE(d.state(), State::Edit);
        // Starting an edit is not a change in itself; only writing a field makes the row modified.
        QVERIFY(!d.isModified());
        name.setAsString(QStringLiteral("張三"));
        QVERIFY(d.isModified());
        d.cancel();
        QCOMPARE(name.asString(), QStringLiteral("王小明"));

        int hookRuns = 0;
        QString seen;
        d.setBeforePost([&] {
            ++hookRuns;
            // The hook sees the new value, so a write-back can read what it has to send from the
            // fields.
            seen = name.asString();
        });
        d.edit();
        name.setAsString(QStringLiteral("張三"));
        d.post();
        QCOMPARE(hookRuns, 1);
        QCOMPARE(seen, QStringLiteral("張三"));
        QCOMPARE(d.state(), State::Browse);
        QCOMPARE(name.asString(), QStringLiteral("張三"));
        // A post does not move the old value forward: it remains the one loaded. A write-back that
        // finds its row by the old key therefore still works on a second post of the same row.
        QCOMPARE(*name.oldAsString(), QStringLiteral("王小明"));

        // A failing hook keeps the row in edit with its changes.
        d.setBeforePost([] { throw dbx::EDatabaseError(QStringLiteral("refused")); });
        d.edit();
        name.setAsString(QStringLiteral("李四"));
        // The move posts first, so the hook's exception stops it and the row stays current.
        QCOMPARE(failureOf([&] { d.next(); }), QStringLiteral("refused"));
        QCOMPARE(d.state(), State::Edit);
        QCOMPARE(d.currentRow(), 0);
        QCOMPARE(name.asString(), QStringLiteral("李四"));
    }

    void movingPostsChangedRowsAndCancelsUnchangedOnes()
    {
        Chain c;
        c.open();
        ClientDataSet& d = *c.dataSet;
        int posts = 0;
        d.setBeforePost([&] { ++posts; });

        // The row is in edit but no field was written, so the move cancels the edit and the hook
        // does not run.
        d.edit(); // unchanged: a move cancels it
        d.next();
        QCOMPARE(posts, 0);
        QCOMPARE(d.state(), State::Browse);
        QCOMPARE(d.currentRow(), 1);

        d.edit();
        d.fieldByName(QStringLiteral("FLAG")).setAsString(QStringLiteral("Y"));
        // Row 1 is already current, yet the call still ends the edit, so setting the same row
        // works as a way to post.
        d.setCurrentRow(1); // a move that does not move still posts
        QCOMPARE(posts, 1);
        QCOMPARE(d.state(), State::Browse);

        d.append(); // an unchanged new row vanishes when left
        QCOMPARE(d.rowCount(), 4);
        QCOMPARE(d.state(), State::Insert);
        d.prior();
        QCOMPARE(d.rowCount(), 3);
        // The new row was at 3. Leaving it removes it, and prior() lands on 2, the last real row.
        QCOMPARE(d.currentRow(), 2);
        QCOMPARE(posts, 1);

        d.setCurrentRow(1);
        d.insert(); // before the current row
        QCOMPARE(d.currentRow(), 1);
        // With the new row in place the order is P1, new, P2, P3, so index 2 means P2. Dropping
        // the untouched new row shifts P2 to index 1, and the data set follows the row, not the
        // number.
        d.setCurrentRow(2); // the row that was at 2 before the insert is reached
        QCOMPARE(c.ids(), QStringLiteral("P1 P2 P3").split(QLatin1Char(' ')));
        QCOMPARE(d.currentRow(), 1);
    }

    void requiredFieldIsCheckedBeforeTheHook()
    {
        Chain c;
        c.open();
        ClientDataSet& d = *c.dataSet;
        int posts = 0;
        d.setBeforePost([&] { ++posts; });
        d.append();
        d.fieldByName(QStringLiteral("FLAG")).setAsString(QStringLiteral("Y"));
        // The check stands before the hook, so a write-back is never run for a row without its
        // key.
        QCOMPARE(failureOf([&] { d.first(); }), QStringLiteral("Field '代號' must have a value"));
        QCOMPARE(posts, 0);
        QCOMPARE(d.state(), State::Insert);
        QCOMPARE(d.currentRow(), 3);
        // An inserted row was never loaded, so it has no old value at all. This is how a
        // write-back can tell it from a loaded row.
        QVERIFY(!d.fieldByName(QStringLiteral("ID")).oldAsString().has_value());
        d.fieldByName(QStringLiteral("ID")).setAsString(QStringLiteral("P4"));
        d.first();
        QCOMPARE(posts, 1);
        QCOMPARE(c.ids().last(), QStringLiteral("P4"));
    }

    void anEmptyRequiredTextIsAsMissingAsANullOne()
    {
        Chain c;
        c.open();
        ClientDataSet& d = *c.dataSet;
        int posts = 0;
        d.setBeforePost([&] { ++posts; });
        d.edit();
        // Setting an empty text stores a value that is not null, so the required check has to test
        // for emptiness as well.
        d.fieldByName(QStringLiteral("ID")).setAsString(QString());
        QCOMPARE(failureOf([&] { d.next(); }), QStringLiteral("Field '代號' must have a value"));
        QCOMPARE(posts, 0);
        QCOMPARE(d.state(), State::Edit);
        QCOMPARE(d.currentRow(), 0);
        // An empty text in a field that is not required is a value like any other.
        d.fieldByName(QStringLiteral("ID")).setAsString(QStringLiteral("P1"));
        d.fieldByName(QStringLiteral("MEMO")).setAsString(QString());
        d.next();
        QCOMPARE(posts, 1);
        // Row 0 is named explicitly because the move has made row 1 current.
        QVERIFY(!d.isNull(0, d.fieldByName(QStringLiteral("MEMO"))));
    }

    void theRowKnowsWhichFieldsWereWritten()
    {
        Chain c;
        c.open();
        ClientDataSet& d = *c.dataSet;
        Field& flag = d.fieldByName(QStringLiteral("FLAG"));
        Field& memo = d.fieldByName(QStringLiteral("MEMO"));
        Field& name = d.fieldByName(QStringLiteral("NAME"));
        QStringList seen;
        d.setBeforePost([&] {
            // The marks are read inside the hook because the post clears them once it succeeds;
            // afterwards they would all be false.
            for (const Field* f : {&flag, &memo, &name})
                if (f->isChanged())
                    seen << f->name();
        });
        d.edit();
        QVERIFY(!flag.isChanged());
        flag.setAsString(QStringLiteral("N"));
        flag.setAsString(QStringLiteral("Y")); // back to the value it had: still written
        name.setAsString(QStringLiteral("張三"));
        d.post();
        QCOMPARE(seen, (QStringList{QStringLiteral("FLAG"), QStringLiteral("NAME")}));
        QVERIFY(!flag.isChanged());

        // A new edit starts with nothing written; a cancel forgets what was.
        d.edit();
        QVERIFY(!name.isChanged());
        memo.setAsString(QStringLiteral("新備註"));
        QVERIFY(memo.isChanged());
        d.cancel();
        QVERIFY(!memo.isChanged());
    }

    // What a bound control still holds goes into the row before any post or move.
    void pendingTextIsWrittenBeforeEveryPost_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("rowAfter");
        QTest::newRow("post") << QStringLiteral("post") << 0;
        QTest::newRow("checkBrowseMode") << QStringLiteral("checkBrowseMode") << 0;
        QTest::newRow("next") << QStringLiteral("next") << 1;
        QTest::newRow("same row") << QStringLiteral("same row") << 0;
        // There are three rows, so the appended one gets index 3.
        QTest::newRow("append") << QStringLiteral("append") << 3;
    }
    void pendingTextIsWrittenBeforeEveryPost()
    {
        QFETCH(QString, action);
        QFETCH(int, rowAfter);
        Chain c;
        c.open();
        ClientDataSet& d = *c.dataSet;
        Field& memo = d.fieldByName(QStringLiteral("MEMO"));
        QStringList posted;
        d.setBeforePost([&] { posted << memo.asString(); });
        QString pending = QStringLiteral("還在編輯器裡");
        QObject editor;
        // The data set may call this several times. The exchange empties the pending text before
        // the field is written, so a later call returns at once and does not reopen the edit after
        // the post.
        d.addPendingEditor(&editor, [&] {
            if (pending.isEmpty())
                return;
            d.edit();
            memo.setAsString(std::exchange(pending, QString()));
        });
        // The editor started the edit when its text first changed; nothing is in the row yet.
        d.edit();
        // The row counts as unmodified at this point. If a move looked at that before asking the
        // editors, it would cancel the edit and lose the typed text.
        QVERIFY(!d.isModified());

        // Each row of the table picks one of these calls by its name, so a new action needs an
        // entry here, one in the data slot and one in the test below.
        const std::map<QString, std::function<void()>> actions{
            {QStringLiteral("post"), [&] { d.post(); }},
            {QStringLiteral("checkBrowseMode"), [&] { d.checkBrowseMode(); }},
            {QStringLiteral("next"), [&] { d.next(); }},
            {QStringLiteral("same row"), [&] { d.setCurrentRow(0); }},
            {QStringLiteral("append"), [&] { d.append(); }},
        };
        actions.at(action)();
        QCOMPARE(posted, QStringList{QStringLiteral("還在編輯器裡")});
        // Read from row 0 and not through the current row, which has moved on for next and append.
        QCOMPARE(d.text(0, memo), QStringLiteral("還在編輯器裡"));
        QCOMPARE(d.currentRow(), rowAfter);
    }

    // Runs the same five actions; the rowAfter column is not read, as a refused action leaves the
    // row at 0 every time.
    void aRefusedPendingTextStopsThePostAndTheMove_data() { pendingTextIsWrittenBeforeEveryPost_data(); }
    void aRefusedPendingTextStopsThePostAndTheMove()
    {
        QFETCH(QString, action);
        Chain c;
        c.open();
        ClientDataSet& d = *c.dataSet;
        int posts = 0;
        d.setBeforePost([&] { ++posts; });
        auto editor = std::make_unique<QObject>();
        // Stands for an editor whose text cannot be converted: it throws instead of writing to the
        // field.
        d.addPendingEditor(editor.get(), [] {
            throw kovrin::EConvertError(QStringLiteral("'12e' is not a valid floating point value"));
        });
        d.edit();
        // Makes the row modified, so that every action really posts once the editor is gone; an
        // unmodified row would only be cancelled by a move.
        d.fieldByName(QStringLiteral("FLAG")).setAsString(QStringLiteral("N"));

        const std::map<QString, std::function<void()>> actions{
            {QStringLiteral("post"), [&] { d.post(); }},
            {QStringLiteral("checkBrowseMode"), [&] { d.checkBrowseMode(); }},
            {QStringLiteral("next"), [&] { d.next(); }},
            {QStringLiteral("same row"), [&] { d.setCurrentRow(0); }},
            {QStringLiteral("append"), [&] { d.append(); }},
        };
        QCOMPARE(failureOf(actions.at(action)), QStringLiteral("'12e' is not a valid floating point value"));
        QCOMPARE(posts, 0);
        QCOMPARE(d.state(), State::Edit);
        QCOMPARE(d.currentRow(), 0);
        // The append must fail before it adds its row, so the count is still three.
        QCOMPARE(d.rowCount(), 3);

        // An editor that goes is no longer asked.
        editor.reset();
        // Destroying the QObject ends the registration, so the same action now goes through and
        // posts the flag.
        actions.at(action)();
        QCOMPARE(posts, 1);
    }

    void valuesAreCutOrRefusedByFieldKind_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("input");
        // Holds either the text read back or the failure message, which the test tells apart by
        // whether setting the value failed.
        QTest::addColumn<QString>("stored"); // or the failure
        QTest::newRow("text fits") << "NAME"
                                   << "王小明"
                                   << "王小明";
        QTest::newRow("cut at size") << "ID"
                                     << "ABCDEFGHIJKL"
                                     << "ABCDEFGHIJ";
        // The limit is 10 bytes. The A takes 1 and four characters take 8, which makes 9; the
        // fifth would end at 11, so it is dropped whole and one byte stays unused.
        QTest::newRow("cut never splits a character") << "ID"
                                                      << "A王小明大李"
                                                      << "A王小明大";
        QTest::newRow("not Big5")
            << "NAME"
            << "这"
            << "Field '名稱' cannot hold '这': the Big5 character set has no such character";
        // Blanks around a number are ignored, and the value reads back without them.
        QTest::newRow("float") << "RATE"
                               << " 2.75 "
                               << "2.75";
        QTest::newRow("float refused") << "RATE"
                                       << "abc"
                                       << "'abc' is not a valid floating point value";
        QTest::newRow("integer") << "DAYS"
                                 << "45"
                                 << "45";
        QTest::newRow("integer refused") << "DAYS"
                                         << "4.5"
                                         << "'4.5' is not a valid integer value";
        // Clearing a number field is allowed and gives an empty value, not 0 and not a conversion
        // error.
        QTest::newRow("empty number is null") << "DAYS"
                                              << ""
                                              << "";
        // These 300 characters take 600 bytes of Big5 and come back uncut, as a declared size of 0
        // on a memo sets no limit.
        QTest::newRow("memo has no size")
            << "MEMO" << QString(300, QChar(0x5BA2)) << QString(300, QChar(0x5BA2));
    }
    void valuesAreCutOrRefusedByFieldKind()
    {
        QFETCH(QString, field);
        QFETCH(QString, input);
        QFETCH(QString, stored);
        Chain c;
        c.open();
        c.dataSet->edit();
        Field& f = c.dataSet->fieldByName(field);
        const QString failure = failureOf([&] { f.setAsString(input); });
        QCOMPARE(failure == QLatin1String("<no failure>") ? f.asString() : failure, stored);
    }

    void deleteRemovesFromTheListOnly()
    {
        Chain c(Rows::InDatabase);
        c.open();
        ClientDataSet& d = *c.dataSet;
        d.setCurrentRow(2);
        // Removing the last row makes the one before it current. The database is not told, so all
        // three rows are back after reopening.
        d.deleteRow();
        QCOMPARE(c.ids(), QStringLiteral("P1 P2").split(QLatin1Char(' ')));
        QCOMPARE(d.currentRow(), 1);
        d.close();
        d.open();
        QCOMPARE(d.rowCount(), 3);
    }

    void emptyListInsertsOnEdit()
    {
        Chain c;
        c.open();
        ClientDataSet& d = *c.dataSet;
        // The chain opens with three rows, so the data set is closed before its source is swapped
        // and opened again to load the empty one.
        d.close();
        c.emptyList();
        d.open();
        // No rows means no current row, shown as -1. An edit then has nothing to change and starts
        // an insert instead.
        QCOMPARE(d.currentRow(), -1);
        d.edit();
        QCOMPARE(d.state(), State::Insert);
        QCOMPARE(d.rowCount(), 1);
    }

    void createdDataSetHoldsRuntimeFields()
    {
        QObject owner;
        ClientDataSet d(QStringLiteral("CDS"), &owner);
        d.addField({QStringLiteral("Field0"), FieldKind::Text, 50, false, {}, 0});
        d.addField({QStringLiteral("Field1"), FieldKind::Memo, 0, false, {}, 0});
        // Opens the data set from its declared fields alone, without a provider, so it starts
        // active and empty.
        d.createDataSet();
        QVERIFY(d.isActive());
        QCOMPARE(d.rowCount(), 0);
        d.edit();
        QCOMPARE(d.state(), State::Insert);
        d.field(0).setAsString(QString(30, QChar(0x5BA2))); // 60 bytes of Big5
        d.field(1).setAsString(QStringLiteral("備註"));
        d.post();
        // The field holds 50 bytes and each character takes 2, so 25 of the 30 remain.
        QCOMPARE(d.field(0).asString(), QString(25, QChar(0x5BA2)));
        // The row was made here and not loaded, so even after the post it has no old value.
        QVERIFY(d.field(1).oldAsString() == std::nullopt);
    }

    void modelFollowsTheDataSetCellByCell()
    {
        Chain c;
        c.open();
        ClientDataSet& d = *c.dataSet;
        grid::DataSetModel model(&d);
        // The tester watches the model's signals throughout and reports any that break the rules
        // of Qt's item models, so the steps below are checked for more than the counts they
        // compare.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 3);
        // The model shows the six fields, not the eight columns; a field without a label, such as
        // RATE, is headed by its name.
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("代號"));
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("RATE"));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Writing through the model puts the data set in edit by itself and announces only the
        // cell that changed.
        QVERIFY(model.setData(model.index(0, 3), QStringLiteral("趙六")));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 3));
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("趙六"));
        QCOMPARE(d.state(), State::Edit);

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        d.append(); // posts row 0, adds row 3
        QCOMPARE(inserted.size(), 1);
        d.first(); // the unchanged new row goes
        QCOMPARE(removed.size(), 1);
        // A reset would make a view forget its selection and scroll position, so rows coming and
        // going must be announced as single inserts and removals.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(model.rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
