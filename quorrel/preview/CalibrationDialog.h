#pragma once

#include "quorrel/preview/PrinterCalibration.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;

namespace quorrel {

/// Where the operator enters a printer's offsets and scale, measured on the calibration page
/// that the dialog prints.
class CalibrationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CalibrationDialog(const QString& printerName, QWidget* parent = nullptr);

    QString printerName() const;
    PrinterCalibration calibration() const;
    /// Saves what is entered for the chosen printer.
    void accept() override;

private:
    void loadPrinter();
    void printCalibrationPage();

    QComboBox* m_printer;
    QDoubleSpinBox* m_offsetX;
    QDoubleSpinBox* m_offsetY;
    QDoubleSpinBox* m_scale;
};

} // namespace quorrel
