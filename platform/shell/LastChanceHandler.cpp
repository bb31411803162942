/*
 * Shows the text composed by ExceptionText in an ownerless modal box and blocks in the box's own
 * event loop until it closes.
 */
#include "shell/LastChanceHandler.h"

#include "shell/ExceptionText.h"

#include <QMessageBox>

namespace kovrin {

void LastChanceHandler::show(const std::exception& e)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    ExceptionText::lastChanceText(e), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace kovrin
