#pragma once

#include <QDialog>
#include <QObject>
#include <QPageLayout>
#include <QPointer>

class QPrintDialog;
class QPrinter;

namespace quorrel {

/// Keeps a layout's paper through Qt's print dialog, which otherwise gives the chosen printer
/// its default paper: the dialog's page settings open showing the layout's paper on whichever
/// printer is chosen, and paper the operator accepts there is kept.
class PrintDialogPaper : public QObject
{
public:
    PrintDialogPaper(QPrintDialog& dialog, const QPageLayout& wanted);

    /// After the dialog was accepted: the layout's paper on the chosen printer, unless the
    /// operator accepted paper of their own in that printer's page settings.
    void settle(QPrinter& printer) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pageSettingsShown(QDialog* settings);
    /// Sets the page settings' widgets to the layout's paper; false when they are not found.
    bool showWantedPaper(QDialog* settings) const;

    QPageLayout m_wanted;
    QPointer<QDialog> m_accepted; ///< page settings the operator accepted; gone when the printer changes
};

} // namespace quorrel
