#include "app/FrmKovrin.h"

#include "app/CustomerFinder.h"
#include "app/Pictures.h"
#include "data/CustomerList.h"
#include "data/CustomerRecord.h"
#include "data/ViewFilter.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"
#include "grid/DBEdit.h"
#include "grid/DBGrid.h"
#include "print/PrintHandOff.h"
#include "print/StoreChoice.h"
#include "shell/Application.h"
#include "shell/ExceptionText.h"
#include "shell/RadioGroup.h"
#include "shell/SpeedButton.h"

#include <QCloseEvent>
#include <QFrame>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <cstdio>

TFormKovrin* FormKovrin = nullptr;

namespace {

constexpr int TopPanelHeight = 49;

constexpr int BottomPanelHeight = 22;

std::unique_ptr<QFrame> makePanel(const QString& name, QWidget* parent)
{
    auto panel = std::make_unique<QFrame>(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

} // namespace

TFormKovrin::TFormKovrin(QWidget* parent) : QWidget(parent)
{
    FormKovrin = this;
    try {
        createControls();
        createDataComponents();
        resolveReferences();
        loaded();
    } catch (...) {
        // The half-built window goes away with the components made so far.
        FormKovrin = nullptr;
        throw;
    }
    kovrin::Application::runHandler([this] { FormCreate(); });
}

TFormKovrin::~TFormKovrin()
{
    if (FormKovrin == this)
        FormKovrin = nullptr;
}

void TFormKovrin::createControls()
{
    setObjectName(QStringLiteral("FormKovrin"));
    setWindowTitle(QStringLiteral("客戶資料選擇列印"));
    setBackgroundRole(QPalette::Button);
    // The font the window was designed with is not on every system; these draw the same characters.
    QFont::insertSubstitutions(QStringLiteral("細明體"),
                               {QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK TC")});
    QFont font(QStringLiteral("細明體"));
    font.setPixelSize(13);
    setFont(font);

    Panel1 = makePanel(QStringLiteral("Panel1"), this);

    SpeedButton1 = new kovrin::SpeedButton(Panel1.get());
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(637, 9, 71, 33);
    SpeedButton1->setText(QStringLiteral("列印"));
    SpeedButton1->setGlyph(Pictures::printButton());
    kovrin::Application::connectHandler(SpeedButton1, &kovrin::SpeedButton::clicked, this,
                                        &TFormKovrin::SpeedButton1Click);

    SpeedButton2 = new kovrin::SpeedButton(Panel1.get());
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(711, 9, 71, 33);
    SpeedButton2->setText(QStringLiteral("結束"));
    SpeedButton2->setGlyph(Pictures::exitButton());
    kovrin::Application::connectHandler(SpeedButton2, &kovrin::SpeedButton::clicked, this,
                                        &TFormKovrin::SpeedButton2Click);

    RadioGroup1 = new kovrin::RadioGroup(Panel1.get());
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(13, 5, 164, 37);
    RadioGroup1->setTitle(QStringLiteral("顯示"));
    RadioGroup1->setColumns(3);
    RadioGroup1->setItems({QStringLiteral("全部"), QStringLiteral("已選"), QStringLiteral("未選")});
    RadioGroup1->setItemIndex(0);
    kovrin::Application::connectHandler(RadioGroup1, &kovrin::RadioGroup::clicked, this,
                                        &TFormKovrin::RadioGroup1Click);

    RadioGroup2 = new kovrin::RadioGroup(Panel1.get());
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup2->setGeometry(181, 5, 453, 38);
    RadioGroup2->setTitle(QStringLiteral("列印"));
    RadioGroup2->setColumns(6);
    RadioGroup2->setItems({QStringLiteral("大宗郵件"), QStringLiteral("郵遞標籤"), QStringLiteral("信封(一)"),
                           QStringLiteral("信封(二)"), QStringLiteral("回郵信封"),
                           QStringLiteral("外加格式")});
    RadioGroup2->setItemIndex(0);

    Panel2 = makePanel(QStringLiteral("Panel2"), this);

    wwDBGrid1 = new grid::DBGrid(Panel2.get());
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setErrorSink(&kovrin::Application::showException);

    // The grid's editor for the memo column; the grid shows it in place of the cell.
    wwDBEdit1 = new grid::DBEdit(Panel2.get());
    wwDBEdit1->setObjectName(QStringLiteral("wwDBEdit1"));
    wwDBEdit1->setGeometry(128, 40, 74, 16);
    wwDBEdit1->hide();

    Panel3 = makePanel(QStringLiteral("Panel3"), this);

    resize(DesignedClientSize);
    alignControls();

    // Alt+F4 closes the window where no window manager takes the key first.
    auto* altF4 = new QShortcut(QKeySequence(Qt::AltModifier | Qt::Key_F4), this);
    altF4->setContext(Qt::WindowShortcut);
    connect(altF4, &QShortcut::activated, this, &QWidget::close);

#if QT_CONFIG(sessionmanager)
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TFormKovrin::sessionEnding,
            Qt::DirectConnection);
#endif
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TFormKovrin::applicationQuitting);
}

void TFormKovrin::createDataComponents()
{
    SQLConnection1 = std::make_unique<dbx::SqlConnection>(QStringLiteral("SQLConnection1"));
    // The suite's connection name, and where its desks' per-user settings name the files.
    SQLConnection1->setSettingsPlace(
        {QStringLiteral("Tolmar"), QStringLiteral("Borland"), QStringLiteral("DBExpress")});
    DataSource1 = std::make_unique<ds::DataSource>(QStringLiteral("DataSource1"), this);
    m_customerList = std::make_unique<CustomerList>(SQLConnection1.get(), this);
    customers().setBeforePost([this] { CDS_CustBeforePost(); });
    CDS = std::make_unique<ds::ClientDataSet>(QStringLiteral("CDS"), this);
    SQLQuery1 = std::make_unique<dbx::SqlQuery>(QStringLiteral("SQLQuery1"), SQLConnection1.get());
}

void TFormKovrin::resolveReferences()
{
    DataSource1->setDataSet(&customers());
    wwDBEdit1->setDataSource(DataSource1.get());
    wwDBEdit1->setDataField(QStringLiteral("SMEMO2"));
    wwDBGrid1->setDataSource(DataSource1.get());
    wwDBGrid1->setKeyOptions(grid::KeyOptions(grid::dgEnterToTab) | grid::dgAllowDelete |
                             grid::dgAllowInsert);
    wwDBGrid1->setEditControlOptions(grid::EditControlOptions(grid::ecoCheckboxSingleClick) |
                                     grid::ecoSearchOwnerForm);
    wwDBGrid1->setControlType(
        {QStringLiteral("SELECT_YN;CheckBox;Y;N"), QStringLiteral("SMEMO2;CustomEdit;wwDBEdit1;T")});
    wwDBGrid1->setSelected(CustomerRecord::gridColumns());
    wwDBGrid1->setTitleLines(1);
    wwDBGrid1->setTitleAlignment(Qt::AlignLeft);
    wwDBGrid1->setTitleButtons(false);
    wwDBGrid1->setTitleColor(palette().color(QPalette::Button));
    wwDBGrid1->setTitleFont(font());
    wwDBGrid1->setFixedCols(0);
    wwDBGrid1->setShowHorzScrollBar(true);
    m_finder = std::make_unique<CustomerFinder>(this, wwDBGrid1, &customers());
}

ds::ClientDataSet& TFormKovrin::customers() const
{
    return *m_customerList->dataSet();
}

void TFormKovrin::alignControls()
{
    // Panel1 along the top, Panel3 along the bottom, Panel2 in between; the grid fills Panel2
    // inside its bevel. The controls on Panel1 keep their places.
    const int w = width();
    const int h = height();
    Panel1->setGeometry(0, 0, w, TopPanelHeight);
    Panel3->setGeometry(0, h - BottomPanelHeight, w, BottomPanelHeight);
    Panel2->setGeometry(0, TopPanelHeight, w, qMax(0, h - TopPanelHeight - BottomPanelHeight));
    wwDBGrid1->setGeometry(Panel2->contentsRect());
}

QPoint TFormKovrin::centredPosition(const QSize& desktop, const QSize& outerSize)
{
    return QPoint(qMax(0, (desktop.width() - outerSize.width()) / 2),
                  qMax(0, (desktop.height() - outerSize.height()) / 2));
}

void TFormKovrin::placeOnDesktop()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The designed outer size, not the frame the window manager reports at this moment: the
    // frame may not be known yet, or be one the window will not keep, and the place is fixed.
    const QRect desktop = screen->virtualGeometry();
    move(desktop.topLeft() + centredPosition(desktop.size(), DesignedOuterSize));
}

void TFormKovrin::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed && isWindow()) {
        m_placed = true;
        placeOnDesktop();
    }
}

void TFormKovrin::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    alignControls();
}

void TFormKovrin::closeEvent(QCloseEvent* event)
{
    // A failure inside the closing hook is shown and leaves the window open.
    bool agreed = false;
    kovrin::Application::runHandler([&] { agreed = canClose(); });
    event->setAccepted(agreed);
}

bool TFormKovrin::canClose()
{
    if (!customers().isActive())
        return true;
    // Text still in an editor goes into the row first. A refused text is shown, the editor
    // keeps the focus and the window stays: the operator has something to correct.
    if (!m_unattended) {
        customers().updateRecord();
    } else {
        try {
            customers().updateRecord();
        } catch (const std::exception& e) {
            closingDropsRow(e);
            return true;
        }
    }
    // A changed row of the customer list is written before the window goes, so no tick is lost.
    // An unchanged edit, or a new row never written, goes with the list.
    if (customers().state() != ds::ClientDataSet::State::Edit || !customers().isModified())
        return true;
    try {
        customers().post();
    } catch (const std::exception& e) {
        if (m_unattended) {
            closingDropsRow(e);
            return true;
        }
        // The reason is shown; then the operator may still leave, giving this row's change up.
        kovrin::Application::showException(e);
        if (!closeAnyway())
            return false;
        customers().cancel();
    }
    return true;
}

bool TFormKovrin::closeAnyway()
{
    QMessageBox box(QMessageBox::Question, kovrin::Application::title(),
                    QStringLiteral("此筆資料無法寫入資料庫。仍要結束並放棄這筆變更嗎？"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TFormKovrin::closingDropsRow(const std::exception& e)
{
    const QString why = kovrin::ExceptionText::messageOf(e);
    std::fprintf(stderr, "%s: the customer being edited could not be written and its change is dropped: %s\n",
                 qPrintable(kovrin::Application::title()), why.toLocal8Bit().constData());
    std::fflush(stderr);
    customers().cancel();
}

void TFormKovrin::closeUnattended(const QString& reason)
{
    std::fprintf(stderr, "%s: closing on %s\n", qPrintable(kovrin::Application::title()),
                 reason.toLocal8Bit().constData());
    std::fflush(stderr);
    m_unattended = true;
    closeOnceNoBoxIsUp();
}

void TFormKovrin::closeOnceNoBoxIsUp()
{
    // A box waiting for an answer would wait for ever: it goes, and the window closes once the
    // handler that opened it has returned.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        QTimer::singleShot(0, this, &TFormKovrin::closeOnceNoBoxIsUp);
        return;
    }
    close();
}

void TFormKovrin::sessionEnding(QSessionManager& manager)
{
#if QT_CONFIG(sessionmanager)
    bool agreed = false;
    kovrin::Application::runHandler([&] { agreed = canClose(); });
    if (!agreed)
        manager.cancel();
#else
    Q_UNUSED(manager);
#endif
}

void TFormKovrin::applicationQuitting()
{
    // Quitting without the window having closed (the session ended it): the closing hook still runs.
    if (isVisible())
        kovrin::Application::runHandler([this] { canClose(); });
}

void TFormKovrin::loaded()
{
    SQLConnection1->open();
    customers().open();
    wwDBGrid1->loaded();
}

void TFormKovrin::FormCreate()
{
    StoreChoice::fill(*CDS, *SQLQuery1);
}

void TFormKovrin::RadioGroup1Click()
{
    ViewFilter::show(customers(), RadioGroup1->itemIndex());
}

void TFormKovrin::SpeedButton1Click()
{
    PrintHandOff::print(SQLConnection1->programDir(), RadioGroup2->itemIndex(), customers(), *CDS);
}

void TFormKovrin::SpeedButton2Click()
{
    close();
}

void TFormKovrin::CDS_CustBeforePost()
{
    m_customerList->writeSelection();
}
