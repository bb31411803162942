#include "shell/Application.h"

#include "shell/ExceptionText.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>

namespace kovrin {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv), m_title(titleFromProgramFile(applicationFilePath()))
{}

QString Application::title()
{
    if (const auto* app = qobject_cast<Application*>(QCoreApplication::instance()))
        return app->m_title;
    return titleFromProgramFile(QCoreApplication::applicationFilePath());
}

QString Application::titleFromProgramFile(const QString& programFile)
{
    QString name = QFileInfo(programFile).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

void Application::showException(const std::exception& e)
{
    // One refusal may be reported by two paths (the editor left, then the click that left it);
    // a message that is on the screen already is not stacked on top of itself.
    static QStringList onScreen;
    const QString text = ExceptionText::withFullStop(ExceptionText::messageOf(e));
    if (onScreen.contains(text))
        return;
    onScreen.append(text);
    const auto shown = qScopeGuard([&] { onScreen.removeOne(text); });
    QMessageBox box(QMessageBox::Critical, title(), text, QMessageBox::Ok);
    // Messages may quote SQL such as "<>"; they are never markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showException(e);
        // The event has been dealt with: its handler stopped and the operator was told.
        return true;
    }
}

} // namespace kovrin
