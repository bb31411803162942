#include "grid/FailureRelay.h"

#include <QApplication>
#include <QMessageBox>

namespace grid {

void FailureRelay::show(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        if (m_sink) {
            m_sink(e);
            return;
        }
        // A grid built without a sink still tells the operator.
        QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                        QString::fromUtf8(e.what()), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

} // namespace grid
