// Writes the exchange files the README's gallery is rendered from: demo customers and the
// store record, as the program would hand them to the previewer.
#include "LayoutFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream errors(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        errors << "usage: layouts-gallery-data FOLDER CUSTOMERS" << Qt::endl;
        return 2;
    }
    const QDir folder(arguments[1]);
    const int count = arguments[2].toInt();
    QString failure = LayoutFixtures::customers(count).write(folder.filePath(QStringLiteral("temp.cds")));
    if (failure.isEmpty())
        failure = LayoutFixtures::store().write(folder.filePath(QStringLiteral("temp2.cds")));
    if (!failure.isEmpty()) {
        errors << failure << Qt::endl;
        return 1;
    }
    return 0;
}
