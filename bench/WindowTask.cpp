#include "WindowTask.h"

#include "shell/RadioGroup.h"

#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace WindowTask {

bool isTask(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--task") == 0 && std::strcmp(argv[i + 1], name) == 0)
            return true;
    return false;
}

void giveUp(const QString& message)
{
    QTextStream(stderr) << QCoreApplication::applicationName() << ": " << message << Qt::endl;
    std::fflush(stderr);
    std::_Exit(1);
}

void watchForMessageBoxes()
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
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
