#include "app/Startup.h"

#include "app/FrmKovrin.h"
#include "app/Pictures.h"
#include "core/Big5Codec.h"
#include "shell/Application.h"
#include "shell/LastChanceHandler.h"
#include "shell/TerminationSignals.h"

int runMainWindow(const MainWindowFactory& createMainWindow)
{
    try {
        const std::unique_ptr<QWidget> window = createMainWindow();
        window->show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        kovrin::LastChanceHandler::show(e);
        return 1;
    }
}

std::unique_ptr<QWidget> createKovrinWindow()
{
    // Every customer text passes through the Big5 converter: without one, refuse to start.
    kovrin::Big5Codec::requireConverter();
    auto window = std::make_unique<TFormKovrin>();
    // Made once the window has connected: the database client library, loaded by then, has
    // put in handlers of its own, and these must replace them.
    auto* watcher = new kovrin::TerminationSignals(window.get());
    QObject::connect(
        watcher, &kovrin::TerminationSignals::received, window.get(),
        [w = window.get()](int number) { w->closeUnattended(kovrin::TerminationSignals::nameOf(number)); });
    return window;
}

int runKovrin(int argc, char** argv)
{
    kovrin::Application app(argc, argv);
    QApplication::setWindowIcon(QIcon(Pictures::programIcon()));
    return runMainWindow(createKovrinWindow);
}
