/*
 * Guards a benchmark that runs the window in-process: a polling timer ends the task when an
 * unexpected modal dialog stands open, and a lookup finds a filter button by its caption or gives
 * up.
 */
#include "WindowTask.h"

#include "BenchMain.h"

#include "shell/RadioGroup.h"

#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>

namespace WindowTask {

using BenchMain::giveUp;

void watchForMessageBoxes(std::function<bool(QWidget*)> expected)
{
    // Owned by qApp, so it keeps polling after this function returns, also from within a modal
    // dialog's own event loop.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [expected] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && !(expected && expected(modal))) {
            const auto* box = qobject_cast<QMessageBox*>(modal);
            giveUp(QStringLiteral("the program showed \"%1\": %2")
                       .arg(modal->windowTitle(), box ? box->text() : QStringLiteral("a dialog")));
        }
    });
    timer->start(100);
}

QRadioButton* viewItem(QWidget& window, const QString& caption)
{
    auto* group = window.findChild<kovrin::RadioGroup*>(QStringLiteral("RadioGroup1"));
    if (!group)
        giveUp(QStringLiteral("the window has no RadioGroup1"));
    for (QRadioButton* button : group->findChildren<QRadioButton*>())
        if (button->text() == caption)
            return button;
    giveUp(QStringLiteral("RadioGroup1 has no item \"%1\"").arg(caption));
}

} // namespace WindowTask
