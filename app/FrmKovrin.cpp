#include "app/FrmKovrin.h"

#include "app/Pictures.h"
#include "data/CustomerRecord.h"
#include "data/SelectionWriter.h"
#include "data/ViewFilter.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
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

// The grid's columns as the window was designed: field, width in characters, title, read-only
// flag and column group, separated by tabs.
const QString kGridColumns = QString::fromUtf8("SELECT_YN\t4\t選擇\t\t\n"
                                               "SMEMO2\t10\tSMEMO2\t\t\n"
                                               "CUST_ID\t10\t客戶代號\t\t\n"
                                               "CUST_NAME\t37\t客戶名稱\t\t\n"
                                               "CUST_SNAME\t13\t客戶簡稱\t\t\n"
                                               "INVO_HEAD\t30\t發票抬頭\t\t\n"
                                               "CUST_CLASSID\t9\t客戶類別\t\t\n"
                                               "CUST_CLASSNAME\t20\t類別名稱\t\t\n"
                                               "BOSS\t20\t負責人\t\t\n"
                                               "TEL_1\t20\t電話一\t\t\n"
                                               "TEL_2\t20\t電話二\t\t\n"
                                               "E_MAIL\t50\tE_MAIL\t\t\n"
                                               "FAX\t20\t傳真\t\t\n"
                                               "BUSINESS_NUM\t10\t統一編號\t\t\n"
                                               "BUSINESS_ADD\t60\t發票地址\t\t\n"
                                               "MAIL_NUM\t8\t郵遞區號\t\t\n"
                                               "CORP_ADD\t60\t公司地址\t\t\n"
                                               "FREI_ADD\t60\tFREI_ADD\t\t\n"
                                               "BILL_ADD\t60\t帳單地址\t\t\n"
                                               "CON_MAN\t20\tCON_MAN\t\t\n"
                                               "CON_PHONE\t20\tCON_PHONE\t\t\n"
                                               "CON_MPHONE\t20\tCON_MPHONE\t\t\n"
                                               "SALES_ID\t10\tSALES_ID\t\t\n"
                                               "SALES_NAME\t20\tSALES_NAME\t\t\n"
                                               "CASH_DISCOUNT\t13\tCASH_DISCOUNT\t\t\n"
                                               "TAX_KIND\t10\tTAX_KIND\t\t\n"
                                               "BANK_ID\t20\tBANK_ID\t\t\n"
                                               "BANK_NAME\t50\tBANK_NAME\t\t\n"
                                               "ACC_UPPER\t10\tACC_UPPER\t\t\n"
                                               "BILL_UPPER\t10\tBILL_UPPER\t\t\n"
                                               "BEFORE_NOTREC\t13\tBEFORE_NOTREC\t\t\n"
                                               "BEFORE_ADVREC\t13\tBEFORE_ADVREC\t\t\n"
                                               "NOTREC\t10\tNOTREC\t\t\n"
                                               "ADVREC\t10\tADVREC\t\t\n"
                                               "NOT_PAYBILL\t11\tNOT_PAYBILL\t\t\n"
                                               "REC_KIND\t10\tREC_KIND\t\t\n"
                                               "FRI_KIND\t10\tFRI_KIND\t\t\n"
                                               "CLOSE_ACC\t10\tCLOSE_ACC\t\t\n"
                                               "CLOSE_ACCDATE\t13\tCLOSE_ACCDATE\t\t\n"
                                               "REC_DAY\t10\tREC_DAY\t\t\n"
                                               "STATE\t10\tSTATE\t\t\n"
                                               "PRICE_FLAG\t10\tPRICE_FLAG\t\t\n"
                                               "CR_DATE\t10\tCR_DATE\t\t\n"
                                               "REMARK\t200\tREMARK\t\t\n"
                                               "CHG_DATE\t10\tCHG_DATE\t\t\n"
                                               "CHG_USER\t10\tCHG_USER\t\t\n"
                                               "FREIGHT\t50\tFREIGHT\t\t\n"
                                               "U_DIS\t10\tU_DIS\t\t\n"
                                               "HEAD_NO\t10\tHEAD_NO\t\t\n"
                                               "ACC_ID\t20\tACC_ID\t\t\n"
                                               "ACC_ADVPR\t20\tACC_ADVPR\t\t\n"
                                               "ACC_BILL\t20\tACC_BILL\t\t\n"
                                               "SMEMO1\t10\tSMEMO1\t\t\n"
                                               "TRAN_TYPEWEEK\t13\tTRAN_TYPEWEEK\t\t\n"
                                               "TRAN_TYPEMONTH\t14\tTRAN_TYPEMONTH\t\t\n"
                                               "CUST_ID2\t20\tCUST_ID2\t\t\n"
                                               "CUST_IDAC\t10\tCUST_IDAC\t\t\n"
                                               "ACC_LIMIT_DAY\t13\tACC_LIMIT_DAY\t\t\n"
                                               "ACC_CASH\t20\tACC_CASH\t\t\n"
                                               "ACC_TAX\t20\tACC_TAX\t\t\n"
                                               "ACC_SALIN\t20\tACC_SALIN\t\t\n"
                                               "ACC_SALBK\t20\tACC_SALBK\t\t\n"
                                               "ACC_DIS\t20\tACC_DIS\t\t\n"
                                               "ACC_D\t20\tACC_D\t\t\n"
                                               "CHRCODE\t25\tCHRCODE\t\t\n");
constexpr int BottomPanelHeight = 22;

QFrame* makePanel(const QString& name, QWidget* parent)
{
    auto* panel = new QFrame(parent);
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
    // Every component goes before the connection, which disconnects last.
    delete Panel1;
    delete Panel2;
    delete Panel3;
    delete CDS;
    delete CDS_Cust;
    delete DSP_Cust;
    delete DataSource1;
    SQLQuery2.reset();
    SQLQuery1.reset();
    SQL_Cust.reset();
    SQLConnection1.reset();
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

    SpeedButton1 = new kovrin::SpeedButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(637, 9, 71, 33);
    SpeedButton1->setText(QStringLiteral("列印"));
    SpeedButton1->setGlyph(Pictures::printButton());
    kovrin::Application::connectHandler(SpeedButton1, &kovrin::SpeedButton::clicked, this,
                                        &TFormKovrin::SpeedButton1Click);

    SpeedButton2 = new kovrin::SpeedButton(Panel1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(711, 9, 71, 33);
    SpeedButton2->setText(QStringLiteral("結束"));
    SpeedButton2->setGlyph(Pictures::exitButton());
    kovrin::Application::connectHandler(SpeedButton2, &kovrin::SpeedButton::clicked, this,
                                        &TFormKovrin::SpeedButton2Click);

    RadioGroup1 = new kovrin::RadioGroup(Panel1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(13, 5, 164, 37);
    RadioGroup1->setTitle(QStringLiteral("顯示"));
    RadioGroup1->setColumns(3);
    RadioGroup1->setItems({QStringLiteral("全部"), QStringLiteral("已選"), QStringLiteral("未選")});
    RadioGroup1->setItemIndex(0);
    kovrin::Application::connectHandler(RadioGroup1, &kovrin::RadioGroup::clicked, this,
                                        &TFormKovrin::RadioGroup1Click);

    RadioGroup2 = new kovrin::RadioGroup(Panel1);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup2->setGeometry(181, 5, 453, 38);
    RadioGroup2->setTitle(QStringLiteral("列印"));
    RadioGroup2->setColumns(6);
    RadioGroup2->setItems({QStringLiteral("大宗郵件"), QStringLiteral("郵遞標籤"), QStringLiteral("信封(一)"),
                           QStringLiteral("信封(二)"), QStringLiteral("回郵信封"),
                           QStringLiteral("外加格式")});
    RadioGroup2->setItemIndex(0);

    Panel2 = makePanel(QStringLiteral("Panel2"), this);

    wwDBGrid1 = new grid::DBGrid(Panel2);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setErrorSink(&kovrin::Application::showException);

    // The grid's editor for the memo column; the grid shows it in place of the cell.
    wwDBEdit1 = new grid::DBEdit(Panel2);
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
    DataSource1 = new ds::DataSource(QStringLiteral("DataSource1"), this);
    SQL_Cust = std::make_unique<dbx::SqlQuery>(QStringLiteral("SQL_Cust"));
    SQL_Cust->setSql(CustomerRecord::kSelectAll);
    DSP_Cust = new ds::DataSetProvider(QStringLiteral("DSP_Cust"), this);
    CDS_Cust = new ds::ClientDataSet(QStringLiteral("CDS_Cust"), this);
    CDS_Cust->setProviderName(QStringLiteral("DSP_Cust"));
    CustomerRecord::declareFields(*CDS_Cust);
    CDS_Cust->setBeforePost([this] { CDS_CustBeforePost(); });
    CDS = new ds::ClientDataSet(QStringLiteral("CDS"), this);
    SQLQuery1 = std::make_unique<dbx::SqlQuery>(QStringLiteral("SQLQuery1"));
    SQLQuery2 = std::make_unique<dbx::SqlQuery>(QStringLiteral("SQLQuery2"));
}

void TFormKovrin::resolveReferences()
{
    DataSource1->setDataSet(CDS_Cust);
    wwDBEdit1->setDataSource(DataSource1);
    wwDBEdit1->setDataField(QStringLiteral("SMEMO2"));
    wwDBGrid1->setDataSource(DataSource1);
    wwDBGrid1->setKeyOptions(grid::KeyOptions(grid::dgEnterToTab) | grid::dgAllowDelete |
                             grid::dgAllowInsert);
    wwDBGrid1->setEditControlOptions(grid::EditControlOptions(grid::ecoCheckboxSingleClick) |
                                     grid::ecoSearchOwnerForm);
    wwDBGrid1->setControlType(
        {QStringLiteral("SELECT_YN;CheckBox;Y;N"), QStringLiteral("SMEMO2;CustomEdit;wwDBEdit1;T")});
    wwDBGrid1->setSelected(kGridColumns.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    wwDBGrid1->setTitleLines(1);
    wwDBGrid1->setTitleAlignment(Qt::AlignLeft);
    wwDBGrid1->setTitleButtons(false);
    wwDBGrid1->setTitleColor(palette().color(QPalette::Button));
    wwDBGrid1->setTitleFont(font());
    wwDBGrid1->setFixedCols(0);
    wwDBGrid1->setShowHorzScrollBar(true);
    DSP_Cust->setDataSet(SQL_Cust.get());
    SQL_Cust->setConnection(SQLConnection1.get());
    SQLQuery1->setConnection(SQLConnection1.get());
    SQLQuery2->setConnection(SQLConnection1.get());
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
    if (!CDS_Cust->isActive())
        return true;
    // Text still in an editor goes into the row first. A refused text is shown, the editor
    // keeps the focus and the window stays: the operator has something to correct.
    if (!m_unattended) {
        CDS_Cust->updateRecord();
    } else {
        try {
            CDS_Cust->updateRecord();
        } catch (const std::exception& e) {
            closingDropsRow(e);
            return true;
        }
    }
    // A changed row of the customer list is written before the window goes, so no tick is lost.
    // An unchanged edit, or a new row never written, goes with the list.
    if (CDS_Cust->state() != ds::ClientDataSet::State::Edit || !CDS_Cust->isModified())
        return true;
    try {
        CDS_Cust->post();
    } catch (const std::exception& e) {
        if (m_unattended) {
            closingDropsRow(e);
            return true;
        }
        // The reason is shown; then the operator may still leave, giving this row's change up.
        kovrin::Application::showException(e);
        if (!closeAnyway())
            return false;
        CDS_Cust->cancel();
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
    CDS_Cust->cancel();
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
    CDS_Cust->open();
    wwDBGrid1->loaded();
}

void TFormKovrin::FormCreate()
{
    StoreChoice::fill(*CDS, *SQLQuery1);
}

void TFormKovrin::RadioGroup1Click()
{
    ViewFilter::show(*CDS_Cust, RadioGroup1->itemIndex());
}

void TFormKovrin::SpeedButton1Click()
{
    PrintHandOff::print(SQLConnection1->programDir(), RadioGroup2->itemIndex(), *CDS_Cust, *CDS);
}

void TFormKovrin::SpeedButton2Click()
{
    close();
}

void TFormKovrin::CDS_CustBeforePost()
{
    SelectionWriter::write(*SQLQuery2, *CDS_Cust);
}
