/*
 * Checks a data-bound grid together with its client data set, check-box column, memo editors and
 * message boxes by sending mouse, key, wheel and focus events and comparing the state, row, values
 * and write-back count that result. Tests build a fresh GridWindow, whose constructor wires
 * provider, data set, data source and grid; open() must then run before a cell is clicked or typed
 * into. Key helpers send to whatever widget has the focus, so a test first places the current cell
 * with go() or click(). Tests that look at stored values use the database variant, the others rows
 * in memory. Boxes are modal, so a ModalAnswerer has to exist before the event that raises one.
 */
#include "CustomerTables.h"
#include "FailureOf.h"
#include "MemoryRows.h"
#include "ModalAnswerer.h"
#include "ProgramFolder.h"
#include "TestDatabase.h"
#include "data/CustomerRecord.h"
#include "data/SelectionWriter.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dataset/DataSource.h"
#include "dataset/MemoryTable.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"
#include "grid/DBEdit.h"
#include "grid/DBGrid.h"
#include "grid/DataSetModel.h"
#include "grid/GridError.h"
#include "shell/Application.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using ds::ClientDataSet;
using grid::DBEdit;
using grid::DBGrid;
using State = ds::ClientDataSet::State;

namespace {

/// The window's column layout: every field of the customer record, in record order, with its
/// display width and title.
QStringList customerLayout()
{
    return CustomerRecord::gridColumns();
}

// Finds a dialog's button by its exact caption, mnemonic ampersand included, so callers pass "&OK"
// and not "OK". The result is null when no caption matches.
QPushButton* buttonOf(QWidget* dialog, const QString& text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Each line is field, control type and the type's parameters, split by semicolons. For the check
// box they are the checked and the unchecked value: ticking writes Y, clearing writes N. For the
// custom editor the first one is the object name of the widget to use.
const QStringList kCellControls{QStringLiteral("SELECT_YN;CheckBox;Y;N"),
                                QStringLiteral("SMEMO2;CustomEdit;wwDBEdit1;T")};

/// Where the window's customers come from: a table in memory for what the grid and the list
/// do, the database where a test checks what reached it.
enum class Rows { InMemory, InDatabase };

/// The five customers of CustomerTables::fiveCustomers() in a database, with the connection
/// and the two queries of the window.
struct CustomerDatabase
{
    // The members stand in order of dependence: the folder takes the database and the queries take
    // the connection's address. They are destroyed in reverse, so the queries go before the
    // connection and the connection before the database.
    TestDatabase db{CustomerTables::fiveCustomers()};
    ProgramFolder folder{db};
    dbx::SqlConnection connection;
    dbx::SqlQuery sqlCust{QStringLiteral("SQL_Cust"), &connection};
    dbx::SqlQuery sqlQuery2{QStringLiteral("SQLQuery2"), &connection};

    CustomerDatabase()
    {
        // The connection is only configured here. GridWindow::open() opens it, after checking that
        // the database could be created.
        folder.configure(connection);
        sqlCust.setSql(CustomerRecord::kSelectAll);
    }
};

/// A window holding the customer list's components, the grid over them configured as the main
/// window configures it, its memo editor, and one more control to take the focus. In memory,
/// a post reaches the write-back hook, which counts it; in the database, the hook writes it.
struct GridWindow
{
    // Both sources of rows are declared before the form so that they are destroyed after it: the
    // provider is a child of the form and holds a pointer to one of them. Just one of the two is
    // set, depending on Rows; the other stays null.
    std::unique_ptr<CustomerDatabase> database;
    std::unique_ptr<ds::MemoryTable> table;
    QWidget form;
    // The raw pointers from here on belong to their Qt parents. The form deletes its direct
    // children and, through the panel, the grid and the memo editor, so nothing here deletes them.
    ds::DataSetProvider* provider = new ds::DataSetProvider(QStringLiteral("DSP_Cust"), &form);
    ClientDataSet* customers = new ClientDataSet(QStringLiteral("CDS_Cust"), &form);
    ds::DataSource* source = new ds::DataSource(QStringLiteral("DataSource1"), &form);
    QWidget* panel = new QWidget(&form);
    DBGrid* grid = new DBGrid(panel);
    DBEdit* memo = new DBEdit(panel);
    QLineEdit* elsewhere = new QLineEdit(&form);
    int writes = 0; ///< write-backs that reached the database (in memory: that the hook took)
    // The last member is destroyed first, while the grid and the model it watches still exist.
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit GridWindow(Rows rows = Rows::InMemory)
    {
        if (rows == Rows::InDatabase) {
            database = std::make_unique<CustomerDatabase>();
            provider->setDataSet(&database->sqlCust);
            // The hook runs before the post completes. If the write throws, the increment is
            // skipped and the post fails, so the count holds successful writes only;
            // aFailedWriteBackKeepsTheRowInEdit() relies on that.
            customers->setBeforePost([this] {
                SelectionWriter::write(database->sqlQuery2, *customers);
                ++writes;
            });
        } else {
            table = MemoryRows::fiveCustomers();
            provider->setRowSource(table.get());
            customers->setBeforePost([this] { ++writes; });
        }
        // No pointer to the provider is handed to the data set. This name is the link between
        // them, so it has to equal the one the provider was created with.
        customers->setProviderName(QStringLiteral("DSP_Cust"));
        CustomerRecord::declareFields(*customers);
        source->setDataSet(customers);

        QFont font(QStringLiteral("細明體"));
        font.setPixelSize(13);
        form.setFont(font);
        form.resize(760, 330);
        panel->setGeometry(0, 0, 760, 290);
        grid->setGeometry(0, 0, 760, 290);
        // The editor covers y 300 to 324, below the panel that ends at 290, so a click on it
        // cannot land in the grid.
        elsewhere->setGeometry(0, 300, 200, 24);
        // The grid finds its custom editor by this name, which must equal the one in
        // kCellControls.
        memo->setObjectName(QStringLiteral("wwDBEdit1"));

        grid->setObjectName(QStringLiteral("wwDBGrid1"));
        // Failures raised while the grid handles an event go to a message box instead of escaping
        // through Qt's event dispatch. Tests read them with a ModalAnswerer.
        grid->setErrorSink(&kovrin::Application::showException);
        grid->setDataSource(source);
        // The member named grid does not hide the namespace here: a name in front of :: is looked
        // up among namespaces and types only, so grid::kDefaultOptions still resolves.
        grid->setOptions(grid::kDefaultOptions);
        grid->setKeyOptions(grid::KeyOptions(grid::dgEnterToTab) | grid::dgAllowDelete | grid::dgAllowInsert);
        grid->setEditControlOptions(grid::EditControlOptions(grid::ecoCheckboxSingleClick) |
                                    grid::ecoSearchOwnerForm);
        grid->setControlType(kCellControls);
        grid->setSelected(customerLayout());
        grid->setTitleLines(1);
        grid->setTitleAlignment(Qt::AlignLeft);
        grid->setTitleButtons(false);
        grid->setTitleColor(form.palette().color(QPalette::Button));
        grid->setTitleFont(font);
        grid->setFixedCols(0);
        grid->setShowHorzScrollBar(true);
        // The tester checks the model's indexes, parents and row changes whenever the model
        // signals a change, and reports a breach as a failure of the test that is running. Every
        // test with a GridWindow thus checks the model as well.
        tester = std::make_unique<QAbstractItemModelTester>(
            grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    /// Opens the list and shows the window with the grid focused on the first row's check box.
    void open()
    {
        // The connection must be open before the data set, whose open() reads the rows through the
        // query. A failed QVERIFY leaves only this helper: the test is marked as failed, but its
        // body goes on.
        if (database) {
            QVERIFY2(database->db.isValid(), qPrintable(database->db.error()));
            database->connection.open();
        }
        customers->open();
        grid->loaded();
        form.show();
        form.activateWindow();
        // Focus takes effect only in an active window, and key() sends to the focused widget, so
        // activation is awaited before the grid gets the focus.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        grid->setFocus();
        QVERIFY(grid->hasFocus());
    }

    ds::Field& field(const char* name) const { return customers->fieldByName(QString::fromLatin1(name)); }
    QString text(int row, const char* name) const { return customers->text(row, field(name)); }
    // The column comes from the grid's own lookup by field name. It is a logical column, so it
    // stays right for other layouts and after a header section has been moved.
    QModelIndex index(int row, const char* name) const
    {
        return grid->model()->index(row, grid->columnOf(QString::fromLatin1(name)));
    }
    QPoint at(int row, const char* name) const
    {
        const QModelIndex i = index(row, name);
        // Scrolling has to come first, because visualRect() answers in viewport coordinates and
        // most of the columns do not fit into 760 pixels at once. The call therefore moves the
        // view as a side effect.
        grid->scrollTo(i);
        return grid->visualRect(i).center();
    }
    void click(int row, const char* name, Qt::MouseButton button = Qt::LeftButton)
    {
        // The event goes to the viewport, since an item view receives its mouse events there and
        // not on its frame.
        QTest::mouseClick(grid->viewport(), button, {}, at(row, name));
    }
    /// A double-click as the platform delivers it: press, release, then the press that
    /// completes the double-click, and its release.
    void doubleClick(int row, const char* name)
    {
        const QPoint p = at(row, name);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, p);
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // The receiver is looked up at each call, so the same call reaches the grid, the inplace
    // editor or the memo editor, whichever has the focus at that moment.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(focused(), k, mods); }
    /// Types text, one key per character, into whatever has the focus.
    void type(const QString& text)
    {
        // The focus is asked for again for each character, because the first one may open an
        // editor that takes it. With 改名, the grid gets 改 and opens the editor, which then gets 名.
        // The key code is unknown on purpose: such characters have no key of their own, and only
        // the text counts.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), {});
    }
    /// Makes a cell current, as a click on it would.
    void go(int row, const char* name)
    {
        grid->setCurrentIndex(index(row, name));
        // The grid moves the data set along with its current cell. If the row being left cannot be
        // posted, the data set stays on it and the mismatch shows here.
        QCOMPARE(customers->currentRow(), row);
    }

    int row() const { return customers->currentRow(); }
    /// The view's current row must always be the data set's.
    bool inStep() const
    {
        const int viewRow = grid->currentIndex().row();
        // With no records the view still shows one blank row and keeps its current cell there, so
        // row 0 is expected whatever the data set reports.
        return customers->isEmpty() ? viewRow == 0 : viewRow == customers->currentRow();
    }
    /// The customers in memory become none.
    void emptyList()
    {
        // Call this before open(), which reads the rows, and only for rows in memory, as table is
        // null otherwise. The new table copies its columns from the old one before the assignment
        // destroys that one, and the provider must then be pointed at the new table.
        table = std::make_unique<ds::MemoryTable>(table->columns());
        provider->setRowSource(table.get());
    }
    /// What the database holds for a customer, read by another client: "flag|memo".
    QString stored(const QString& id)
    {
        // The client data set keeps its rows and any pending edit in itself, so closing the
        // connection under it loses nothing, and a test may call this in the middle of an edit.
        dbx::SqlConnection& connection = database->connection;
        connection.close(); // the embedded engine holds the file while connected
        // Null becomes '<null>' so that it differs from empty text: a flag Y with an empty memo
        // reads "Y|", with a null memo "Y|<null>". The cast suits memos of up to 200 characters;
        // the test with long memos asks for octet_length instead.
        const QStringList rows =
            database->db.column(QStringLiteral("select coalesce(trim(SELECT_YN), '<null>') || '|' || "
                                               "coalesce(cast(SMEMO2 as varchar(200)), '<null>') from "
                                               "CUSTOMER where CUST_ID = '%1'")
                                    .arg(id));
        // Later posts write through this same connection, so it has to be open again. If no
        // customer has the id, the result below is an empty string.
        connection.open();
        return rows.value(0);
    }
    /// A cell as painted.
    QImage cellImage(int row, const char* name) const
    {
        // The picture is taken from the viewport with its child widgets, so it also shows an
        // editor lying over the cell and the marking of a current cell. Tests that compare cells
        // move the current cell out of the column first.
        const QModelIndex i = index(row, name);
        grid->scrollTo(i);
        return grid->viewport()->grab(grid->visualRect(i)).toImage();
    }
};

/// A paint device that keeps the texts drawn on it and where they were drawn.
class TextRecorder : public QPaintDevice
{
public:
    struct Drawn
    {
        QPointF at;
        QString text;
    };
    explicit TextRecorder(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QList<Drawn>& texts() const { return m_engine.texts; }

protected:
    // QPainter asks for these values before it draws. The size is that of the widget to be
    // rendered; the others describe a plain 32-bit, 96 dpi, unscaled screen.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this value as a fixed-point number, the ratio multiplied by its scale
            // factor. At a ratio of 1 that is the factor itself.
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // Claiming every feature keeps QPainter from emulating missing ones, which could turn a
        // text into paths or pixmaps that never reach drawTextItem().
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            // Text positions arrive in the painter's own coordinates, and the transform is passed
            // only when it changes. The last one is kept and applied in drawTextItem(), so that
            // the recorded points are device coordinates and can be compared with visualRect().
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        // The base class declares this one as pure virtual, so it must be there even though
        // pictures are ignored.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Lines, frames and fills come down to these two; only texts are of interest.
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            texts.append({m_transform.map(p), item.text()});
        }
        Type type() const override { return QPaintEngine::User; }
        QList<Drawn> texts;

    private:
        QTransform m_transform;
    };
    QSize m_size;
    // Mutable because paintEngine() is const but has to hand out an engine that can be written to.
    mutable Engine m_engine;
};

} // namespace

// QTest runs each private slot as a test of its own, except those ending in _data: they fill the
// table for the slot of the same name without the ending, which then runs once per row.
class TestGrid : public QObject
{
    Q_OBJECT

private slots:
    // The customers in memory, which most tests below use, are those the database gives.
    void theCustomersInMemoryAreThoseOfTheDatabase()
    {
        GridWindow inMemory;
        inMemory.open();
        GridWindow inDatabase(Rows::InDatabase);
        inDatabase.open();
        // The count makes sure that the two dumps do not agree merely because both lists are
        // empty.
        QCOMPARE(inMemory.customers->rowCount(), 5);
        QCOMPARE(MemoryRows::dump(*inMemory.customers), MemoryRows::dump(*inDatabase.customers));
    }

    // Row states ------------------------------------------------------------------------

    void rowStates_data()
    {
        // The first two columns say how rowStates() prepares the window and what it then does; the
        // others are the outcome. The writes are those caused by the event alone, and an empty
        // question means that no box may appear.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("event");
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("asked");

        // From browsing C002 (row 1).
        QTest::newRow("browsing: tick") << "browsing"
                                        << "space" << State::Edit << true << 1 << 5 << 0 << "";
        // The character is still in the editor and not in the row. The first key puts the row into
        // Edit, but it counts as modified only once the editor hands its text over.
        QTest::newRow("browsing: type into a cell")
            << "browsing"
            << "type name" << State::Edit << false << 1 << 5 << 0 << "";
        QTest::newRow("browsing: type a memo") << "browsing"
                                               << "type memo" << State::Edit << false << 1 << 5 << 0 << "";
        // The new row goes in before C002 and takes over its number, so the current row is still 1
        // while the list grows to six.
        QTest::newRow("browsing: Insert") << "browsing"
                                          << "insert" << State::Insert << false << 1 << 6 << 0 << "";
        QTest::newRow("browsing: Down") << "browsing"
                                        << "down" << State::Browse << false << 2 << 5 << 0 << "";
        // Down on row 4, the last of five, appends a record: row 5 of 6.
        QTest::newRow("browsing: Down past the last row")
            << "browsing at the end"
            << "down" << State::Insert << false << 5 << 6 << 0 << "";
        QTest::newRow("browsing: Tab past the last column")
            << "browsing at the end"
            << "tab from the last column" << State::Insert << false << 5 << 6 << 0 << "";

        // From editing C002 with a tick.
        QTest::newRow("ticked: Down") << "ticked"
                                      << "down" << State::Browse << false << 2 << 5 << 1 << "";
        QTest::newRow("ticked: Up") << "ticked"
                                    << "up" << State::Browse << false << 0 << 5 << 1 << "";
        QTest::newRow("ticked: Enter from the last column")
            << "ticked"
            << "enter from the last column" << State::Browse << false << 2 << 5 << 1 << "";
        // The event clicks the customer number and not the check box, so row 1 is posted but row 3
        // is not changed and stays in Browse.
        QTest::newRow("ticked: click another row")
            << "ticked"
            << "click row 3" << State::Browse << false << 3 << 5 << 1 << "";
        QTest::newRow("ticked: click the indicator of another row")
            << "ticked"
            << "click indicator of row 3" << State::Browse << false << 3 << 5 << 1 << "";
        QTest::newRow("ticked: wheel") << "ticked"
                                       << "wheel down" << State::Browse << false << 2 << 5 << 1 << "";
        QTest::newRow("ticked: scroll bar")
            << "ticked"
            << "scroll bar down" << State::Browse << false << 2 << 5 << 1 << "";
        // Moving inside the row posts nothing; only leaving the row does.
        QTest::newRow("ticked: click another cell of the row")
            << "ticked"
            << "click name" << State::Edit << true << 1 << 5 << 0 << "";
        QTest::newRow("ticked: click a title") << "ticked"
                                               << "click title" << State::Edit << true << 1 << 5 << 0 << "";
        QTest::newRow("ticked: Tab within the row") << "ticked"
                                                    << "tab" << State::Edit << true << 1 << 5 << 0 << "";
        // Losing the focus does not post a changed row, whereas an untouched new row is dropped in
        // the same situation, as the cases further down show.
        QTest::newRow("ticked: focus leaves the grid")
            << "ticked"
            << "focus elsewhere" << State::Edit << true << 1 << 5 << 0 << "";
        QTest::newRow("ticked: Esc, Yes")
            << "ticked"
            << "esc, yes" << State::Browse << false << 1 << 5 << 0 << "Discard changes to this record?";
        QTest::newRow("ticked: Esc, No")
            << "ticked"
            << "esc, no" << State::Edit << true << 1 << 5 << 0 << "Discard changes to this record?";

        // From editing C002 with nothing written yet.
        QTest::newRow("untouched edit: Down") << "untouched edit"
                                              << "down" << State::Browse << false << 2 << 5 << 0 << "";
        // With nothing written there is nothing to lose, so Esc cancels without a question.
        QTest::newRow("untouched edit: Esc") << "untouched edit"
                                             << "esc" << State::Browse << false << 1 << 5 << 0 << "";
        // Leaving the row does two things in order: the editor's text is written into the row,
        // which makes it modified, and then the row is posted.
        QTest::newRow("typed name: Down writes it and posts")
            << "typed name"
            << "down" << State::Browse << false << 2 << 5 << 1 << "";
        // Here only the first half happens: the text reaches the row, but the row itself is left
        // unposted in Edit.
        QTest::newRow("typed name: focus leaves the grid, the text goes into the row")
            << "typed name"
            << "focus elsewhere" << State::Edit << true << 1 << 5 << 0 << "";
        // Esc works in two stages. This first one closes the editor and leaves the row in an
        // untouched Edit; a second one would cancel that too, as in the untouched edit case.
        QTest::newRow("typed name: Esc drops the text only")
            << "typed name"
            << "esc" << State::Edit << false << 1 << 5 << 0 << "";

        // From a new row before C002.
        QTest::newRow("new row: Down") << "new row"
                                       << "down" << State::Browse << false << 1 << 5 << 0 << "";
        // An untouched new row is dropped when it is left, and the list is back at five. Up leads
        // from row 1 to row 0. After Down the row number is 1 again, because C002, pushed to row 2
        // by the insertion, moves back up.
        QTest::newRow("new row: Up") << "new row"
                                     << "up" << State::Browse << false << 0 << 5 << 0 << "";
        QTest::newRow("new row: focus leaves the grid")
            << "new row"
            << "focus elsewhere" << State::Browse << false << 1 << 5 << 0 << "";
        // Down from an untouched row at the end leaves one new row, not two: still row 5 of 6.
        QTest::newRow("new row at the end: Down") << "new row at the end"
                                                  << "down" << State::Insert << false << 5 << 6 << 0 << "";
        QTest::newRow("new row at the end: Up") << "new row at the end"
                                                << "up" << State::Browse << false << 4 << 5 << 0 << "";
        QTest::newRow("new row at the end: focus leaves the grid")
            << "new row at the end"
            << "focus elsewhere" << State::Browse << false << 4 << 5 << 0 << "";
        // The tick makes the new row modified, so Esc asks here. Yes removes the row altogether,
        // which takes the count from six back to five.
        QTest::newRow("ticked new row: Esc, Yes")
            << "ticked new row"
            << "esc, yes" << State::Browse << false << 1 << 5 << 0 << "Discard changes to this record?";
    }

    // Starts on C002, prepares the state named by "from", performs the event and compares the
    // result with the data row. Row 1 is neither the first nor the last, so Up and Down both have
    // somewhere to go.
    void rowStates()
    {
        QFETCH(QString, from);
        QFETCH(QString, event);
        GridWindow w;
        w.open();
        w.go(1, "SELECT_YN");

        if (from == QLatin1String("browsing at the end")) {
            w.go(4, "SELECT_YN");
        } else if (from == QLatin1String("ticked")) {
            w.key(Qt::Key_Space);
        } else if (from == QLatin1String("untouched edit")) {
            // A memo typed and taken back: the row is in edit with nothing written.
            w.go(1, "SMEMO2");
            w.type(QStringLiteral("x"));
            w.key(Qt::Key_Escape);
            // This moves within the same row, so the row stays in Edit and only the current column
            // changes.
            w.go(1, "SELECT_YN");
        } else if (from == QLatin1String("typed name")) {
            w.go(1, "CUST_NAME");
            w.type(QStringLiteral("改名"));
        } else if (from == QLatin1String("new row")) {
            w.key(Qt::Key_Insert);
        } else if (from == QLatin1String("new row at the end")) {
            w.go(4, "SELECT_YN");
            w.key(Qt::Key_Down);
        } else if (from == QLatin1String("ticked new row")) {
            w.key(Qt::Key_Insert);
            w.key(Qt::Key_Space);
        }
        QVERIFY(w.inStep());
        // The count so far is subtracted at the end, so that only posts caused by the event are
        // compared.
        const int writesBefore = w.writes;

        ModalAnswerer answers;
        if (event == QLatin1String("space")) {
            w.key(Qt::Key_Space);
        } else if (event == QLatin1String("type name")) {
            w.go(1, "CUST_NAME");
            w.type(QStringLiteral("A"));
            QVERIFY(w.grid->inplaceEditor());
            QCOMPARE(w.grid->inplaceEditor()->text(), QStringLiteral("A"));
        } else if (event == QLatin1String("type memo")) {
            w.go(1, "SMEMO2");
            w.type(QStringLiteral("A"));
            QCOMPARE(w.memo->text(), QStringLiteral("A"));
        } else if (event == QLatin1String("insert")) {
            w.key(Qt::Key_Insert);
        } else if (event == QLatin1String("down")) {
            w.key(Qt::Key_Down);
        } else if (event == QLatin1String("up")) {
            w.key(Qt::Key_Up);
        } else if (event == QLatin1String("tab from the last column")) {
            w.go(w.row(), "CHRCODE");
            w.key(Qt::Key_Tab);
            // Tab has wrapped round from the last column to the first column of the next row.
            QCOMPARE(w.grid->currentIndex().column(), 0);
        } else if (event == QLatin1String("enter from the last column")) {
            w.grid->setCurrentIndex(w.index(1, "CHRCODE"));
            w.key(Qt::Key_Return);
            QCOMPARE(w.grid->currentIndex().column(), 0);
        } else if (event == QLatin1String("click row 3")) {
            // A column without a check box is clicked, so that the click moves the row but toggles
            // nothing.
            w.click(3, "CUST_ID");
        } else if (event == QLatin1String("click indicator of row 3")) {
            const QHeaderView* indicator = w.grid->verticalHeader();
            QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {},
                              QPoint(indicator->width() / 2, indicator->sectionViewportPosition(3) + 3));
        } else if (event == QLatin1String("wheel down")) {
            const QPoint p = w.at(1, "CUST_ID");
            // The wheel angle counts in eighths of a degree, so -120 is one notch of 15 degrees
            // downwards. The grid makes that one row: from 1 to 2.
            QWheelEvent wheel(p, w.grid->viewport()->mapToGlobal(p), {}, QPoint(0, -120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(w.grid->viewport(), &wheel);
        } else if (event == QLatin1String("scroll bar down")) {
            // A step of the scroll bar moves the current row along and does not just shift the
            // view, which is why it posts a ticked row.
            w.grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        } else if (event == QLatin1String("click name")) {
            w.click(1, "CUST_NAME");
        } else if (event == QLatin1String("click title")) {
            QHeaderView* titles = w.grid->horizontalHeader();
            const int column = w.grid->columnOf(QStringLiteral("CUST_ID"));
            QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                              QPoint(titles->sectionViewportPosition(column) + 5, titles->height() / 2));
            // A click on a title must not move the current cell, or the edit could be ended by it.
            QCOMPARE(w.grid->currentIndex(), w.index(1, "SELECT_YN"));
        } else if (event == QLatin1String("tab")) {
            w.key(Qt::Key_Tab);
            QCOMPARE(w.grid->currentIndex().column(), w.grid->columnOf(QStringLiteral("SMEMO2")));
        } else if (event == QLatin1String("focus elsewhere")) {
            w.elsewhere->setFocus();
            QVERIFY(w.elsewhere->hasFocus());
        } else if (event.startsWith(QLatin1String("esc"))) {
            if (event.endsWith(QLatin1String("yes")))
                answers.add(ModalAnswerer::press(QMessageBox::Yes));
            if (event.endsWith(QLatin1String("no")))
                answers.add(ModalAnswerer::press(QMessageBox::No));
            w.key(Qt::Key_Escape);
        } else {
            // Without this branch a misspelt event in the table would do nothing, and the case
            // would test only the preparation.
            QFAIL(qPrintable(QStringLiteral("unknown event ") + event));
        }

        QTEST(w.customers->state(), "state");
        QTEST(w.customers->isModified(), "modified");
        QTEST(w.row(), "row");
        QTEST(w.customers->rowCount(), "rows");
        QTEST(w.writes - writesBefore, "writes");
        QFETCH(QString, asked);
        // An empty question turns into an empty list, so a box nobody expected fails the case as
        // well.
        QCOMPARE(answers.texts(), asked.isEmpty() ? QStringList() : QStringList{asked});
        QVERIFY(w.inStep());
    }

    void aPostedTickReachesTheDatabase()
    {
        GridWindow w(Rows::InDatabase);
        w.open();
        w.click(1, "SELECT_YN");
        // The tick is in the data set's row but not yet posted, so the database still has null.
        // Down then posts it.
        QCOMPARE(w.stored(QStringLiteral("C002")), QStringLiteral("<null>|<null>"));
        w.key(Qt::Key_Down);
        QCOMPARE(w.stored(QStringLiteral("C002")), QStringLiteral("Y|<null>")); // the memo was not touched
    }

    // Check boxes ----------------------------------------------------------------------------

    void oneClickTogglesByTheCheckedValue_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("after");
        // The five customers hold one kind of flag each. What equals the checked value, in either
        // case, turns to N; null, N and empty all count as unchecked and turn to Y.
        QTest::newRow("Y") << 0 << "N";
        QTest::newRow("null") << 1 << "Y";
        QTest::newRow("N") << 2 << "Y";
        QTest::newRow("empty") << 3 << "Y";
        QTest::newRow("lower-case y") << 4 << "N";
    }
    void oneClickTogglesByTheCheckedValue()
    {
        QFETCH(int, row);
        QFETCH(QString, after);
        GridWindow w(Rows::InDatabase);
        w.open();
        // The test starts on another row, so that the one click has to both move the current row
        // and toggle the box.
        w.go(row == 0 ? 1 : 0, "CUST_ID");
        w.click(row, "SELECT_YN");
        QCOMPARE(w.row(), row);
        QCOMPARE(w.text(row, "SELECT_YN"), after);
        QCOMPARE(w.customers->state(), State::Edit);
        QCOMPARE(w.writes, 0);
        const QString id = w.text(row, "CUST_ID");
        // The row is left in a direction that stays inside the list. Down from the last row would
        // append a new record instead of just moving on.
        w.key(row == 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(w.writes, 1);
        QCOMPARE(w.stored(id).section(QLatin1Char('|'), 0, 0), after);
    }

    void theBoxIsCheckedForYInAnyCase()
    {
        GridWindow w;
        w.open();
        w.go(0, "CUST_NAME"); // no check box is current, so none is painted selected
        w.go(0, "CUST_NAME");
        const QImage checked = w.cellImage(0, "SELECT_YN");
        const QImage unchecked = w.cellImage(1, "SELECT_YN");
        // If the boxes were not painted at all, the comparisons below would still succeed; this
        // line rules that out.
        QVERIFY(checked != unchecked);
        QCOMPARE(w.cellImage(4, "SELECT_YN"), checked);   // y
        QCOMPARE(w.cellImage(2, "SELECT_YN"), unchecked); // N
        QCOMPARE(w.cellImage(3, "SELECT_YN"), unchecked); // empty
    }

    void aDoubleClickTogglesOnce()
    {
        GridWindow w;
        w.open();
        w.doubleClick(1, "SELECT_YN");
        // The first press turns null into Y. Had the press that completes the double-click counted
        // too, the value would be N.
        QCOMPARE(w.text(1, "SELECT_YN"), QStringLiteral("Y"));
    }

    void twoClicksGiveTheValueBackButTheRowStillPosts()
    {
        GridWindow w(Rows::InDatabase);
        w.open();
        w.click(2, "SELECT_YN");
        w.click(2, "SELECT_YN");
        QCOMPARE(w.text(2, "SELECT_YN"), QStringLiteral("N"));
        // Modified means that something was written into the row, not that it differs from before.
        // N became Y and then N again, and the row is still posted.
        QVERIFY(w.customers->isModified());
        w.key(Qt::Key_Down);
        QCOMPARE(w.writes, 1);
        QCOMPARE(w.stored(QStringLiteral("C003")), QStringLiteral("N|<null>"));
    }

    void rightAndMiddleClicksNeverToggle()
    {
        GridWindow w;
        w.open();
        w.click(1, "SELECT_YN", Qt::RightButton);
        w.click(1, "SELECT_YN", Qt::MiddleButton);
        // These buttons do not even move the current row, which is still the first one.
        QCOMPARE(w.row(), 0);
        QCOMPARE(w.customers->state(), State::Browse);
        QVERIFY(w.customers->isNull(1, w.field("SELECT_YN")));
    }

    void fiveTicksDownTheColumnPostFour()
    {
        GridWindow w(Rows::InDatabase);
        w.open();
        for (int row = 0; row < 5; ++row) {
            w.click(row, "SELECT_YN");
            // Each click posts the row that was left, not the one that was clicked: after the
            // click on row 0 there are no writes, after the one on row 4 there are four.
            QCOMPARE(w.writes, row);
        }
        // The fifth tick is still pending, so C005 keeps its old flag y in the database, while
        // C004, left by the last click, has its Y.
        QCOMPARE(w.customers->state(), State::Edit);
        QCOMPARE(w.stored(QStringLiteral("C004")), QStringLiteral("Y|"));
        QCOMPARE(w.stored(QStringLiteral("C005")), QStringLiteral("y|<null>"));
    }

    void upOnTheFirstRowPostsAPendingTick()
    {
        GridWindow w(Rows::InDatabase);
        w.open();
        w.click(0, "SELECT_YN");
        w.key(Qt::Key_Up);
        // There is no row above to go to, yet the key ends the edit as if the row had been left:
        // the flag Y, toggled to N, is stored.
        QCOMPARE(w.row(), 0);
        QCOMPARE(w.customers->state(), State::Browse);
        QCOMPARE(w.stored(QStringLiteral("C001")), QStringLiteral("N|老客戶"));
    }

    void aClickInAnEmptyListInsertsATickedRow()
    {
        GridWindow w;
        w.emptyList();
        w.open();
        QCOMPARE(w.grid->model()->rowCount(), 1); // the blank row
        w.click(0, "SELECT_YN");
        // The blank row is no record. The click first inserts one and then toggles its null flag
        // to Y, so the list holds one pending customer.
        QCOMPARE(w.customers->state(), State::Insert);
        QCOMPARE(w.customers->rowCount(), 1);
        QCOMPARE(w.text(0, "SELECT_YN"), QStringLiteral("Y"));
        QVERIFY(w.inStep());
    }

    void aReadOnlyColumnNeitherTogglesNorEdits()
    {
        GridWindow w;
        QStringList layout = customerLayout();
        // The parts of a layout line are separated by tabs: field name, width in characters, title
        // and a flag that makes the column read-only when it is T. Positions 0 and 3 are these two
        // fields in record order.
        layout[0] = QStringLiteral("SELECT_YN\t4\t選擇\tT\t");
        layout[3] = QStringLiteral("CUST_NAME\t37\t客戶名稱\tT\t");
        w.grid->setSelected(layout);
        w.open();
        w.click(1, "SELECT_YN");
        w.key(Qt::Key_Space);
        // The click still makes the row current; only the toggling is held back.
        QCOMPARE(w.row(), 1);
        QVERIFY(w.customers->isNull(1, w.field("SELECT_YN")));
        w.go(1, "CUST_NAME");
        w.type(QStringLiteral("x"));
        w.key(Qt::Key_F2);
        QVERIFY(!w.grid->inplaceEditor());
        QCOMPARE(w.customers->state(), State::Browse);
        // Tab passes the read-only columns by.
        w.go(1, "CUST_ID");
        w.key(Qt::Key_Tab);
        QCOMPARE(w.grid->currentIndex().column(), w.grid->columnOf(QStringLiteral("CUST_SNAME")));
    }

    // Failed posts ----------------------------------------------------------------------------

    void aNewRowWithoutNumberIsRefusedAndStays()
    {
        GridWindow w;
        w.open();
        w.go(1, "SELECT_YN");
        w.key(Qt::Key_Insert);
        w.key(Qt::Key_Space);
        // No answers are given: the box only has to be recorded and got out of the way.
        ModalAnswerer answers;
        w.click(3, "SELECT_YN");
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("Field '客戶代號' must have a value.")});
        QCOMPARE(w.customers->state(), State::Insert);
        QCOMPARE(w.row(), 1);
        // The new row at 1 has pushed C003 from row 2 to row 3, so its flag N is what belongs
        // here. The post of the new row is tried before the click may toggle, and its failure
        // stops the click.
        QCOMPARE(w.text(3, "SELECT_YN"), QStringLiteral("N")); // the click toggled nothing
        QVERIFY(w.inStep());
    }

    void aFailedWriteBackKeepsTheRowInEdit()
    {
        GridWindow w(Rows::InDatabase);
        w.open();
        w.go(1, "SMEMO2");
        // The database refuses this memo, so the write-back hook fails and the post does not
        // complete.
        w.type(QStringLiteral("refuse me"));
        QVERIFY(w.memo->hasFocus());
        ModalAnswerer answers;
        w.key(Qt::Key_Down);
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY2(answers.texts()[0].contains(QLatin1String("refused by the database")),
                 qPrintable(answers.texts()[0]));
        QCOMPARE(w.row(), 1);
        QCOMPARE(w.customers->state(), State::Edit);
        QCOMPARE(w.writes, 0);
        // The text stays in the row after the refusal, so it can be corrected and posted again.
        QCOMPARE(w.text(1, "SMEMO2"), QStringLiteral("refuse me"));
        QVERIFY(w.inStep());
        QCOMPARE(w.stored(QStringLiteral("C002")), QStringLiteral("<null>|<null>"));
    }

    void aNumberFieldRefusesWhatIsNoNumberAndTheCellStays()
    {
        GridWindow w;
        w.open();
        w.go(1, "CASH_DISCOUNT");
        w.type(QStringLiteral("1x2"));
        QCOMPARE(w.grid->inplaceEditor()->text(), QStringLiteral("12")); // letters do not get in
        // The letter e is let in because it can begin an exponent. "12e" therefore passes the
        // check of single characters and is refused only when the whole text is converted on
        // leaving the cell.
        w.type(QStringLiteral("e"));
        ModalAnswerer answers;
        w.key(Qt::Key_Down);
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("'12e' is not a valid floating point value.")});
        QCOMPARE(w.row(), 1);
        QCOMPARE(w.grid->currentIndex().column(), w.grid->columnOf(QStringLiteral("CASH_DISCOUNT")));
        QVERIFY(w.grid->inplaceEditor());
        // The form is asked instead of the application, because after the box the window may not
        // be active, and the application then has no focus widget. The form still remembers which
        // of its children holds the focus.
        QCOMPARE(w.form.focusWidget(), w.grid->inplaceEditor());

        // Leaving the grid for another control writes the text too: refused, the editor
        // takes the focus back.
        w.form.activateWindow(); // the offscreen platform does not give it back after the box
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QCOMPARE(QApplication::focusWidget(), w.grid->inplaceEditor());
        QTest::mouseClick(w.elsewhere, Qt::LeftButton);
        // Waiting is needed here, since the box and the return of the focus may come only after
        // the click has been delivered.
        QTRY_COMPARE(answers.texts().size(), 2);
        QCOMPARE(answers.texts()[1], QStringLiteral("'12e' is not a valid floating point value."));
        QTRY_COMPARE(w.form.focusWidget(), w.grid->inplaceEditor());
        QCOMPARE(w.customers->state(), State::Edit); // started by the first key
        QVERIFY(!w.customers->isModified());
    }

    // Memo editor ------------------------------------------------------------------------------

    void theMemoEditorIsTakenOverAndShownOverItsColumn()
    {
        GridWindow w;
        w.open();
        // The editor was created on the panel, and the grid has made it a child of its viewport.
        // Its geometry is therefore in the same coordinates as visualRect(), and the comparisons
        // below need no mapping.
        QCOMPARE(w.memo->parentWidget(), w.grid->viewport());
        QVERIFY(!w.memo->hasFrame());
        QVERIFY(!w.memo->isVisible());
        w.click(2, "SMEMO2");
        QVERIFY(w.memo->isVisible());
        // The editor may be smaller than its cell, so only the top left corners have to coincide.
        QVERIFY(w.grid->visualRect(w.index(2, "SMEMO2")).contains(w.memo->geometry()));
        QCOMPARE(w.memo->geometry().topLeft(), w.grid->visualRect(w.index(2, "SMEMO2")).topLeft());
        // Showing the editor does not give it the focus. The grid keeps it until a key starts the
        // typing or F2 enters the editor.
        QVERIFY(w.grid->hasFocus());
        w.elsewhere->setFocus();
        QVERIFY(!w.memo->isVisible());
        w.grid->setFocus();
        QVERIFY(w.memo->isVisible());
        w.key(Qt::Key_Left);
        QVERIFY(!w.memo->isVisible());
    }

    void typingReplacesTheMemoAndEscRestoresIt()
    {
        GridWindow w;
        w.open();
        w.go(0, "SMEMO2");
        // The first key moves the focus into the editor and replaces the whole memo instead of
        // being added to it.
        w.type(QStringLiteral("z"));
        QVERIFY(w.memo->hasFocus());
        QCOMPARE(w.memo->text(), QStringLiteral("z"));
        QCOMPARE(w.customers->state(), State::Edit);
        QVERIFY(!w.customers->isModified());
        w.key(Qt::Key_Escape);
        QCOMPARE(w.memo->text(), QStringLiteral("老客戶"));
        QVERIFY(w.grid->hasFocus());
        w.key(Qt::Key_Down);
        QCOMPARE(w.writes, 0); // nothing was written into the row, so it was cancelled
    }

    void backspaceClearsTheMemoAndLeavingPostsIt()
    {
        GridWindow w(Rows::InDatabase);
        w.open();
        w.go(0, "SMEMO2");
        // The grid has the focus here, yet the key empties the memo as a change of its own, which
        // leaving the row then posts.
        w.key(Qt::Key_Backspace);
        QCOMPARE(w.memo->text(), QString());
        w.key(Qt::Key_Down);
        QCOMPARE(w.writes, 1);
        // A memo emptied by hand is stored as empty text and not as null.
        QCOMPARE(w.stored(QStringLiteral("C001")), QStringLiteral("Y|"));
    }

    void arrowsLeaveTheMemoEditorOnlyAtTheTextsEnd()
    {
        GridWindow w(Rows::InDatabase);
        w.open();
        w.go(1, "SMEMO2");
        w.type(QStringLiteral("備註"));
        w.key(Qt::Key_Left); // the caret moves within the text
        QVERIFY(w.memo->hasFocus());
        // Two characters put the caret at 2 and Left takes it to 1. Of the two Right keys below,
        // the first brings it back to 2 and the second, finding no more text, leaves the editor.
        QCOMPARE(w.memo->cursorPosition(), 1);
        w.key(Qt::Key_Right);
        w.key(Qt::Key_Right); // at the end: leaves, to the next column
        QVERIFY(w.grid->hasFocus());
        QCOMPARE(w.grid->currentIndex().column(), w.grid->columnOf(QStringLiteral("CUST_ID")));
        QCOMPARE(w.text(1, "SMEMO2"), QStringLiteral("備註"));
        QVERIFY(w.customers->isModified());
        w.click(3, "CUST_ID");
        QCOMPARE(w.stored(QStringLiteral("C002")),
                 QStringLiteral("<null>|備註")); // only the memo was written
    }

    void f2EntersTheMemoWithItsWholeTextSelected()
    {
        GridWindow w;
        w.open();
        w.go(0, "SMEMO2");
        w.key(Qt::Key_F2);
        QVERIFY(w.memo->hasFocus());
        QCOMPARE(w.memo->selectedText(), QStringLiteral("老客戶"));
        // Entering the editor does not start an edit, only a change does. Tab out of an unchanged
        // memo therefore leaves the row in Browse.
        QCOMPARE(w.customers->state(), State::Browse);
        w.key(Qt::Key_Tab);
        QVERIFY(w.grid->hasFocus());
        QCOMPARE(w.customers->state(), State::Browse);
    }

    // A QLineEdit takes 32,767 characters by default, and both cases go beyond that. Every
    // character used is one byte long, so characters and bytes can be compared: 40,008 less one is
    // 40,007.
    void theMemoEditorKeepsAMemoOfAnyLength_data()
    {
        QTest::addColumn<int>("storedBytes");
        QTest::addColumn<int>("pastedCharacters");
        QTest::addColumn<int>("expectedBytes");
        QTest::newRow("40,008 bytes, the last one taken away") << 40008 << 0 << 40007;
        QTest::newRow("70,000 characters pasted") << 0 << 70000 << 70000;
    }
    void theMemoEditorKeepsAMemoOfAnyLength()
    {
        QFETCH(int, storedBytes);
        QFETCH(int, pastedCharacters);
        QFETCH(int, expectedBytes);
        GridWindow w(Rows::InDatabase);
        // The long memo is stored before open(), while the window's connection is still closed, so
        // the data set reads it with the other rows.
        if (storedBytes > 0)
            w.database->db.isql(
                QStringLiteral("UPDATE CUSTOMER SET SMEMO2 = LPAD(CAST('' AS BLOB SUB_TYPE TEXT), %1, 'x') "
                               "WHERE CUST_ID = 'C002';\nCOMMIT;\n")
                    .arg(storedBytes));
        w.open();
        w.go(1, "SMEMO2");
        if (storedBytes > 0) {
            QCOMPARE(w.memo->text().size(), storedBytes);
            w.key(Qt::Key_F2);
            // F2 selects the whole text. End drops the selection, so that Backspace removes one
            // character and not the entire memo.
            w.key(Qt::Key_End);
            w.key(Qt::Key_Backspace);
        } else {
            QApplication::clipboard()->setText(QString(pastedCharacters, QLatin1Char('p')));
            // The editor has to be entered first, or the paste would go to the grid.
            w.key(Qt::Key_F2);
            w.key(Qt::Key_V, Qt::ControlModifier);
        }
        QVERIFY(w.memo->hasFocus());
        w.key(Qt::Key_Down);
        QCOMPARE(w.writes, 1);
        w.database->connection.close();
        QCOMPARE(w.database->db.column(
                     QStringLiteral("select octet_length(SMEMO2) from CUSTOMER where CUST_ID = 'C002'")),
                 QStringList{QString::number(expectedBytes)});
    }

    // What an editor still holds is written whenever the list posts, also when the post comes
    // from outside the grid (closing, printing) and no focus moves.
    void aPostFromOutsideWritesTheMemoStillInTheEditor()
    {
        GridWindow w(Rows::InDatabase);
        w.open();
        w.click(1, "SELECT_YN");
        w.go(1, "SMEMO2");
        w.type(QStringLiteral("還沒離開"));
        QVERIFY(w.memo->hasFocus());
        // No key and no change of focus tells the grid about this post, so the data set has to
        // fetch the editor's text before it writes. The tick and the memo then go out in a single
        // write.
        w.customers->checkBrowseMode();
        QCOMPARE(w.writes, 1);
        QCOMPARE(w.customers->state(), State::Browse);
        // The editor has handed its text over and no longer counts as changed, so a later post
        // does not write it again.
        QVERIFY(!w.memo->isModified());
        QCOMPARE(w.stored(QStringLiteral("C002")), QStringLiteral("Y|還沒離開"));
    }

    void aRefusedEditorTextStopsAPostFromOutside()
    {
        GridWindow w;
        w.open();
        w.go(1, "CASH_DISCOUNT");
        w.type(QStringLiteral("12e"));
        QLineEdit* editor = w.grid->inplaceEditor();
        QVERIFY(editor);
        w.elsewhere->setFocus(); // the editor loses the focus without the grid hearing of a move
        ModalAnswerer answers;
        // The failure reaches the caller as an exception and not through the grid's error sink.
        // Its message has no full stop at the end; the message box adds that.
        QCOMPARE(failureOf([&] { w.customers->checkBrowseMode(); }),
                 QStringLiteral("'12e' is not a valid floating point value"));
        QCOMPARE(w.customers->state(), State::Edit);
        QCOMPARE(w.row(), 1);
        // It is the same editor object, still open with the refused text, and it has the focus
        // again.
        QCOMPARE(w.grid->inplaceEditor(), editor);
        QCOMPARE(editor->text(), QStringLiteral("12e"));
        QCOMPARE(w.form.focusWidget(), editor);
        QCOMPARE(w.writes, 0);
    }

    void theMemoColumnShowsEachRowsMemo()
    {
        GridWindow w;
        w.open();
        // This keeps the current cell out of the memo column, where the memo editor would cover
        // the cell to be compared.
        w.go(0, "CUST_ID");
        // A cell painted with another row's memo looks like the row's own cell.
        QVERIFY(w.cellImage(0, "SMEMO2") != w.cellImage(2, "SMEMO2"));
        QCOMPARE(w.cellImage(2, "SMEMO2"), w.cellImage(3, "SMEMO2")); // null and empty
    }

    // Memo dialog ------------------------------------------------------------------------------

    void otherMemosShowMemoAndOpenADialog()
    {
        GridWindow w;
        w.open();
        w.go(0, "CUST_ID");
        QCOMPARE(w.cellImage(0, "SMEMO1"), w.cellImage(2, "SMEMO1")); // "(Memo)" whatever it holds
        w.go(1, "SMEMO1");
        w.type(QStringLiteral("abc"));
        // Typing has no effect in a column whose memo is edited in the dialog: no edit starts and
        // no dialog opens.
        QCOMPARE(w.customers->state(), State::Browse);

        QString title;
        // Starts as true, so the check below fails if the dialog never appeared and the step never
        // ran.
        bool okEnabledAtFirst = true;
        // This step runs inside the F2 key call below, while the dialog is up. When key() returns,
        // the dialog is closed and the captured variables are filled in.
        ModalAnswerer answers({[&](QWidget* dialog) {
            title = dialog->windowTitle();
            QPushButton* ok = buttonOf(dialog, QStringLiteral("&OK"));
            okEnabledAtFirst = ok->isEnabled();
            dialog->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("新的備註"));
            QVERIFY(ok->isEnabled());
            ok->click();
        }});
        w.key(Qt::Key_F2);
        QCOMPARE(title, QStringLiteral("SMEMO1"));
        QVERIFY(!okEnabledAtFirst);
        QCOMPARE(w.customers->state(), State::Edit);
        QCOMPARE(w.text(1, "SMEMO1"), QStringLiteral("新的備註"));
        // OK writes the memo into the row and leaves the row unposted, like any other cell edit.
        QCOMPARE(w.writes, 0);
    }

    // The texts drawn in the memo columns: "(Memo)" in every SMEMO1 cell whatever it holds,
    // each row's own memo in SMEMO2.
    void theMemoColumnsDrawTheirTexts()
    {
        GridWindow w;
        w.open();
        w.go(0, "CUST_ID");
        w.grid->scrollTo(w.index(0, "SMEMO1"));
        // Renders the viewport into a recorder and assigns each text to the row whose cell in the
        // given column contains its starting point; texts outside that column are dropped. The
        // column must be scrolled into view beforehand. Pieces of one cell are joined, since a
        // text can be drawn in several parts.
        const auto textsIn = [&](const char* name) {
            TextRecorder recorder(w.grid->viewport()->size());
            w.grid->viewport()->render(&recorder);
            QStringList inColumn(w.customers->rowCount());
            for (const auto& drawn : recorder.texts())
                for (int row = 0; row < w.customers->rowCount(); ++row)
                    if (w.grid->visualRect(w.index(row, name)).contains(drawn.at.toPoint()))
                        inColumn[row] += drawn.text;
            return inColumn;
        };
        QCOMPARE(textsIn("SMEMO1"), QStringList(5, QStringLiteral("(Memo)")));
        w.grid->scrollTo(w.index(0, "SMEMO2"));
        // Null and empty memos draw nothing, so only the first row has a text.
        QCOMPARE(textsIn("SMEMO2"), (QStringList{QStringLiteral("老客戶"), {}, {}, {}, {}}));
    }

    void cancellingAChangedMemoAsksFirst_data()
    {
        QTest::addColumn<bool>("sure");
        QTest::newRow("yes, cancel") << true;
        QTest::newRow("no, keep editing") << false;
    }
    void cancellingAChangedMemoAsksFirst()
    {
        QFETCH(bool, sure);
        GridWindow w;
        w.open();
        // Change the memo and close the dialog; answer the question; if the dialog is still
        // up after No, leave it with OK.
        ModalAnswerer answers({[](QWidget* dialog) {
                                   dialog->findChild<QPlainTextEdit*>()->setPlainText(
                                       QStringLiteral("changed"));
                                   // This is how Cancel or Esc leaves a dialog. The text differs
                                   // from the stored one by now, so the question appears before
                                   // the dialog may close.
                                   static_cast<QDialog*>(dialog)->reject();
                               },
                               ModalAnswerer::press(sure ? QMessageBox::Yes : QMessageBox::No),
                               [](QWidget* dialog) { buttonOf(dialog, QStringLiteral("&OK"))->click(); }});
        w.go(1, "SMEMO1");
        w.doubleClick(1, "SMEMO1");
        // Yes makes two boxes, the dialog and the question. After No the dialog is met once more
        // and left with OK, which makes three.
        QCOMPARE(answers.seen().size(), sure ? 2 : 3);
        QCOMPARE(answers.seen()[1].text,
                 QStringLiteral("Changes have been made!  Are you sure you wish to cancel?"));
        QCOMPARE(w.customers->state(), sure ? State::Browse : State::Edit);
        QCOMPARE(w.text(1, "SMEMO1"), sure ? QStringLiteral("舊備註") : QStringLiteral("changed"));
    }

    // Keys -------------------------------------------------------------------------------------

    void ctrlDeleteAsksFirst_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void ctrlDeleteAsksFirst()
    {
        QFETCH(bool, ok);
        GridWindow w;
        w.open();
        w.go(1, "CUST_ID");
        ModalAnswerer answers({ModalAnswerer::press(ok ? QMessageBox::Ok : QMessageBox::Cancel)});
        w.key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("Delete record?")});
        QCOMPARE(w.customers->rowCount(), ok ? 4 : 5);
        // After the deletion C003 moves up from row 2 to row 1, and the current row number does
        // not change.
        QCOMPARE(w.text(1, "CUST_ID"), ok ? QStringLiteral("C003") : QStringLiteral("C002"));
        // A deletion is not a post, so the write-back hook does not run.
        QCOMPARE(w.writes, 0);
        QVERIFY(w.inStep());
    }

    void typingOpensTheInplaceEditorWhichTakesTheFieldsSize()
    {
        GridWindow w;
        w.open();
        w.go(0, "MAIL_NUM"); // five Big5 bytes
        w.type(QStringLiteral("1234567"));
        QCOMPARE(w.grid->inplaceEditor()->text(), QStringLiteral("12345"));
        w.key(Qt::Key_Escape);
        w.go(0, "CUST_SNAME"); // twenty Big5 bytes: ten Chinese characters
        w.type(QStringLiteral("一二三四五六七八九十百"));
        // Eleven characters of two bytes each would make 22 bytes, so the eleventh is not
        // accepted. The limit counts bytes of the encoding and not characters.
        QCOMPARE(w.grid->inplaceEditor()->text(), QStringLiteral("一二三四五六七八九十"));
        w.key(Qt::Key_Tab);
        QCOMPARE(w.text(0, "CUST_SNAME"), QStringLiteral("一二三四五六七八九十"));
        QCOMPARE(w.customers->state(), State::Edit);
    }

    void spaceAndASecondClickOpenTheInplaceEditor()
    {
        GridWindow w;
        w.open();
        w.click(2, "CUST_NAME");
        QVERIFY(!w.grid->inplaceEditor());
        // The first click only makes the cell current; one on the cell that is already current
        // opens the editor with the existing text.
        w.click(2, "CUST_NAME");
        QVERIFY(w.grid->inplaceEditor());
        QCOMPARE(w.grid->inplaceEditor()->text(), QStringLiteral("永豐五金行"));
        w.key(Qt::Key_Escape);
        QVERIFY(!w.grid->inplaceEditor());
        // In a text column Space is typed like any other character and replaces the content, while
        // in a check-box column it toggles.
        w.key(Qt::Key_Space);
        QCOMPARE(w.grid->inplaceEditor()->text(), QStringLiteral(" "));
    }

    // Column layout ------------------------------------------------------------------------------

    void theLayoutDecidesOrderTitlesAndWidths()
    {
        GridWindow w;
        w.grid->setSelected(
            {QStringLiteral("SMEMO2\t12\tMemo two\t\t"), QStringLiteral("NO_SUCH_FIELD\t5\tX\t\t"),
             QStringLiteral("SELECT_YN\t1\t選擇欄位\t\t"), QStringLiteral("CUST_ID\t10\t\t\t")});
        w.open();
        const QAbstractItemModel* model = w.grid->model();
        // The line that names an unknown field is left out without an error, so four lines give
        // three columns.
        QCOMPARE(model->columnCount(), 3);
        QStringList titles;
        for (int c = 0; c < 3; ++c)
            titles << model->headerData(c, Qt::Horizontal).toString();
        // The last line has an empty title, so the field's name is shown in its place.
        QCOMPARE(titles, QStringList({QStringLiteral("Memo two"), QStringLiteral("選擇欄位"),
                                      QStringLiteral("CUST_ID")}));
        // Widths are given in characters as wide as the digit 0, plus 4 pixels, but never less
        // than the title needs. If a digit were 7 pixels wide, 12 characters would give 12 * 7 + 4
        // = 88.
        const int digit = w.grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        const int titleWidth =
            QFontMetrics(w.grid->titleFont()).horizontalAdvance(QStringLiteral("選擇欄位"));
        QCOMPARE(w.grid->columnWidth(0), 12 * digit + 4);
        QCOMPARE(w.grid->columnWidth(1), titleWidth + 4); // one character is narrower than the title
        QCOMPARE(w.grid->columnWidth(2), 10 * digit + 4);
    }

    void reopeningUndoesDragsAndResizes()
    {
        GridWindow w;
        w.open();
        QHeaderView* header = w.grid->horizontalHeader();
        QCOMPARE(w.grid->model()->columnCount(), 65);
        const int nameColumn = w.grid->columnOf(QStringLiteral("CUST_NAME"));
        const int designed = w.grid->columnWidth(nameColumn);
        const int digit = w.grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        QCOMPARE(designed, 37 * digit + 4);

        // Dragged wider by a bit more than two characters: it snaps to whole characters.
        header->resizeSection(nameColumn, designed + 2 * digit + 1);
        // The extra pixel is cut off, as the width has to be a whole number of digits plus the 4
        // pixels.
        QCOMPARE(w.grid->columnWidth(nameColumn), designed + 2 * digit);
        header->resizeSection(nameColumn, 2); // never narrower than its title
        const int titleWidth =
            QFontMetrics(w.grid->titleFont()).horizontalAdvance(QStringLiteral("客戶名稱"));
        QCOMPARE(w.grid->columnWidth(nameColumn), std::max(titleWidth + 4, 4));
        // This changes only the visual order. The logical column stays the same, which is why the
        // next line can compare with the number found earlier.
        header->moveSection(header->visualIndex(nameColumn), 0);
        QCOMPARE(header->logicalIndex(0), nameColumn);

        // Reopening builds the columns again from the layout given to setSelected(), so the moved
        // section and the new width are lost. Column numbers are looked up anew afterwards and not
        // reused.
        w.customers->close();
        w.customers->open();
        QCOMPARE(header->logicalIndex(0), w.grid->columnOf(QStringLiteral("SELECT_YN")));
        QCOMPARE(header->visualIndex(w.grid->columnOf(QStringLiteral("CUST_NAME"))), 3);
        QCOMPARE(w.grid->columnWidth(w.grid->columnOf(QStringLiteral("CUST_NAME"))), designed);
        QStringList order;
        // Walks the header from left to right, takes the field behind each position and compares
        // the names with the record's own order, so a single misplaced column is found.
        for (int c = 0; c < 65; ++c)
            order << w.grid->fieldAt(header->logicalIndex(c))->name();
        QStringList record;
        for (const auto& f : CustomerRecord::fields())
            record << f.name;
        QCOMPARE(order, record);
    }

    void badSettingsAreRefusedWithTheLine_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QString>("message");
        QTest::newRow("width") << QStringList{QStringLiteral("SELECT_YN\t4\t選擇\t\t"),
                                              QStringLiteral("CUST_ID\twide\t")}
                               << QStringList()
                               << "Column layout line 2 (CUST_ID): 'wide' is not a valid width";
        QTest::newRow("field") << QStringList{QStringLiteral("\t4\tx\t\t")} << QStringList()
                               << "Column layout line 1 names no field";
        QTest::newRow("type") << QStringList() << QStringList{QStringLiteral("SELECT_YN;Radio;Y;N")}
                              << "Cell control line 1 ('SELECT_YN;Radio;Y;N'): unknown control type 'Radio'";
        QTest::newRow("values")
            << QStringList() << QStringList{QStringLiteral("SELECT_YN;CheckBox;Y")}
            << "Cell control line 1 ('SELECT_YN;CheckBox;Y'): a check box needs its checked and "
               "unchecked values";
    }
    void badSettingsAreRefusedWithTheLine()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, controls);
        QFETCH(QString, message);
        // No data set is attached: the settings are checked when they are set, not when the list
        // opens.
        DBGrid grid;
        try {
            grid.setSelected(selected);
            grid.setControlType(controls);
            // Reached only when both setters accepted their lists, which is wrong for every row of
            // the table.
            QFAIL("accepted");
        } catch (const grid::EGridError& e) {
            QCOMPARE(e.message(), message);
        }
    }
};

// The value of qExec is the exit code, so the program returns zero only if no test failed.
int main(int argc, char** argv)
{
    // The program's application object: the grid hands its failures to its default handler,
    // which shows them in a message box, as in the program.
    kovrin::Application app(argc, argv);
    TestGrid test;
    // Tells QTest where the test's sources are, so that test data can be looked up relative to
    // them.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_grid.moc"
