#include "app/Startup.h"

#include "app/FrmKovrin.h"
#include "app/Pictures.h"
#include "shell/Application.h"
#include "shell/LastChanceHandler.h"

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

int runKovrin(int argc, char** argv)
{
    kovrin::Application app(argc, argv);
    QApplication::setWindowIcon(QIcon(Pictures::programIcon()));
    return runMainWindow([] { return std::make_unique<TFormKovrin>(); });
}
