/*
 * Starts Qt without a window and passes the arguments to RenderCommand, whose result is the exit
 * code. The platform must be chosen before QGuiApplication is made, which reads it.
 */
#include "RenderCommand.h"

#include "quorrel/engine/ProcessMemory.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Fonts need a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quorrel::ProcessMemory::keepHeapTop();
    QGuiApplication app(argc, argv);
    QTextStream output(stdout);
    QTextStream errors(stderr);
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program's name, which RenderCommand would refuse as an unknown option.
    arguments.removeFirst();
    return quorrel::RenderCommand::run(arguments, output, errors);
}
