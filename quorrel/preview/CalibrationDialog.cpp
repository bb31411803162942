/*
 * Lets the operator enter offsets and scale for a printer and print the page they are measured on.
 * The printer name in the combo box is the key: changing it loads the stored values into the
 * boxes, and accepting saves the boxes under it. Printing the page neither saves nor closes
 * anything, so measuring and entering can alternate while the dialog stays open.
 */
#include "quorrel/preview/CalibrationDialog.h"

#include "quorrel/preview/CalibrationPage.h"
#include "quorrel/preview/PreviewLauncher.h"
#include "quorrel/preview/PrinterPaper.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorrel {
namespace {

QDoubleSpinBox* millimetres(QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(-30, 30);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

} // namespace

CalibrationDialog::CalibrationDialog(const QString& printerName, QWidget* parent)
    : QDialog(parent), m_printer(new QComboBox(this)), m_offsetX(millimetres(this)),
      m_offsetY(millimetres(this)), m_scale(new QDoubleSpinBox(this))
{
    setWindowTitle(QStringLiteral("印表機校正"));
    m_printer->setEditable(true);
    m_printer->addItems(QPrinterInfo::availablePrinterNames());
    // A printer that is not installed at the moment is still listed, so its values can be edited.
    if (!printerName.isEmpty() && m_printer->findText(printerName) < 0)
        m_printer->addItem(printerName);
    m_printer->setCurrentText(printerName.isEmpty() ? QPrinterInfo::defaultPrinterName() : printerName);
    // Shown in percent, while PrinterCalibration holds a factor; calibration() and loadPrinter()
    // convert between them.
    m_scale->setRange(90, 110);
    m_scale->setDecimals(2);
    m_scale->setSingleStep(0.1);
    m_scale->setSuffix(QStringLiteral(" %"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("印表機："), m_printer);
    form->addRow(QStringLiteral("水平偏移（向右為正）："), m_offsetX);
    form->addRow(QStringLiteral("垂直偏移（向下為正）："), m_offsetY);
    form->addRow(QStringLiteral("比例："), m_scale);

    // A cross measured at 21.5 mm calls for an offset of 20.0 - 21.5 = -1.5 mm. A ruler of 98.8 mm
    // calls for 100 / 98.8, entered as 101.21 %.
    auto* hint =
        new QLabel(QStringLiteral("先印出校正頁，量出左上十字中心到紙張左緣與上緣的距離（應為 20.0 mm），"
                                  "偏移 = 20.0 − 實測值；量出 100 mm 尺規的實際長度，比例 = 100 ÷ 實測長度。"
                                  "校正只用於列印，不影響預覽與 PDF。"),
                   this);
    hint->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("儲存"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // The action role keeps this button from accepting or rejecting the dialog.
    QPushButton* print = buttons->addButton(QStringLiteral("列印校正頁"), QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CalibrationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CalibrationDialog::reject);
    connect(print, &QPushButton::clicked, this, &CalibrationDialog::printCalibrationPage);
    // Fires for typing in the editable box as well as for picking, so any change of the name
    // replaces the numbers entered so far.
    connect(m_printer, &QComboBox::currentTextChanged, this, &CalibrationDialog::loadPrinter);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    // The initial name was set before the signal was connected, so its values are loaded
    // explicitly.
    loadPrinter();
}

// Trimmed here once, so that loading, saving and printing all use the same name.
QString CalibrationDialog::printerName() const
{
    return m_printer->currentText().trimmed();
}

PrinterCalibration CalibrationDialog::calibration() const
{
    PrinterCalibration calibration;
    calibration.offsetMm = QPointF(m_offsetX->value(), m_offsetY->value());
    calibration.scale = m_scale->value() / 100.0;
    return calibration;
}

void CalibrationDialog::accept()
{
    // An empty name would leave nothing to save under; returning without the base call keeps the
    // dialog open.
    if (printerName().isEmpty()) {
        PreviewLauncher::showError(this, QStringLiteral("請先選擇印表機。"));
        return;
    }
    PrinterCalibration::save(printerName(), calibration());
    QDialog::accept();
}

void CalibrationDialog::loadPrinter()
{
    const PrinterCalibration stored = PrinterCalibration::load(printerName());
    // The boxes limit and round what they are given, so accepting stores the value as shown, for
    // instance an offset to 0.1 mm.
    m_offsetX->setValue(stored.offsetMm.x());
    m_offsetY->setValue(stored.offsetMm.y());
    m_scale->setValue(stored.scale * 100.0);
}

void CalibrationDialog::printCalibrationPage()
{
    // Printed without any correction: it measures the printer as it is.
    QPrinter printer(QPrinter::HighResolution);
    // An empty name makes QPrinter switch to PDF output, which the check on NativeFormat below
    // catches.
    printer.setPrinterName(printerName());
    PrinterPaper::apply(printer, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    printer.setDocName(QStringLiteral("印表機校正頁"));
    // Shown before the painter begins, so no print job is open while the message waits.
    if (printer.outputFormat() == QPrinter::NativeFormat && PrinterPaper::isCustomOn(printer))
        QMessageBox::information(this, PreviewLauncher::caption(), PrinterPaper::customNotice(printer));
    // Declared after printer and therefore destroyed first; a painter must not outlive its device.
    QPainter painter;
    // The format is tested first, so begin() is not called and no file is written when the output
    // would not go to a printer.
    if (printer.outputFormat() != QPrinter::NativeFormat || !painter.begin(&printer)) {
        PreviewLauncher::showError(this, QStringLiteral("無法在印表機 %1 列印校正頁。").arg(printerName()));
        return;
    }
    // The full rectangle includes the margins, so the page is laid out from the paper's edges,
    // which is where the operator measures from.
    CalibrationPage::paint(painter, printer.pageLayout().fullRect(QPageLayout::Millimeter).size());
    painter.end();
}

} // namespace quorrel
