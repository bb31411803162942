#include "quorrel/preview/PrintDialogPaper.h"

#include "quorrel/preview/PrinterPaper.h"

#include <QChildEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>

namespace quorrel {
namespace {

// The page settings of Qt's print dialog on Unix (its "Properties" dialog) name their widgets
// so; they hold the printer's sizes, with a last item "Custom" that carries no size.
const auto kPageSizeBox = QStringLiteral("pageSizeCombo");
const auto kUnitBox = QStringLiteral("unitCombo");
const auto kWidthBox = QStringLiteral("pageWidth");
const auto kHeightBox = QStringLiteral("pageHeight");
const auto kPortrait = QStringLiteral("portrait");
const auto kLandscape = QStringLiteral("landscape");

} // namespace

PrintDialogPaper::PrintDialogPaper(QPrintDialog& dialog, const QPageLayout& wanted)
    : QObject(&dialog), m_wanted(wanted)
{
    // Qt makes the page settings when they are first asked for and anew for each printer
    // chosen; each is seen as it is added and handled when it is shown.
    dialog.installEventFilter(this);
}

bool PrintDialogPaper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::Show) {
        if (auto* settings = qobject_cast<QDialog*>(watched); settings && settings != parent())
            pageSettingsShown(settings);
    }
    return QObject::eventFilter(watched, event);
}

void PrintDialogPaper::pageSettingsShown(QDialog* settings)
{
    if (settings == m_accepted)
        return; // shows what the operator accepted before
    static const char* const listened = "quorrelPaperListened";
    if (!showWantedPaper(settings) || settings->property(listened).toBool())
        return;
    settings->setProperty(listened, true);
    connect(settings, &QDialog::accepted, this, [this, settings] { m_accepted = settings; });
}

bool PrintDialogPaper::showWantedPaper(QDialog* settings) const
{
    auto* sizes = settings->findChild<QComboBox*>(kPageSizeBox);
    auto* units = settings->findChild<QComboBox*>(kUnitBox);
    auto* width = settings->findChild<QDoubleSpinBox*>(kWidthBox);
    auto* height = settings->findChild<QDoubleSpinBox*>(kHeightBox);
    auto* portrait = settings->findChild<QRadioButton*>(kPortrait);
    auto* landscape = settings->findChild<QRadioButton*>(kLandscape);
    if (!sizes || !units || !width || !height || !portrait || !landscape)
        return false;

    QList<QPageSize> offered;
    QList<int> items;
    int customItem = -1;
    for (int i = 0; i < sizes->count(); ++i) {
        const QVariant data = sizes->itemData(i);
        if (data.canConvert<QPageSize>()) {
            offered << data.value<QPageSize>();
            items << i;
        } else {
            customItem = i;
        }
    }
    if (const std::optional<QPageLayout> matched = PrinterPaper::match(m_wanted, offered)) {
        sizes->setCurrentIndex(items.at(offered.indexOf(matched->pageSize())));
        (matched->orientation() == QPageLayout::Portrait ? portrait : landscape)->click();
        return true;
    }
    if (customItem < 0)
        return false;
    (m_wanted.orientation() == QPageLayout::Portrait ? portrait : landscape)->click();
    sizes->setCurrentIndex(customItem);
    const auto unit = units->currentData().value<QPageLayout::Unit>();
    const QSizeF sheet = m_wanted.fullRect(unit).size();
    width->setValue(sheet.width());
    height->setValue(sheet.height());
    return true;
}

void PrintDialogPaper::settle(QPrinter& printer) const
{
    if (m_accepted)
        printer.setFullPage(true);
    else
        PrinterPaper::apply(printer, m_wanted);
}

} // namespace quorrel
