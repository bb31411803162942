/*
 * Runs one preview from start to end and turns failures into messages. run() checks for a
 * QApplication, reads the report's sources from the ini file, opens the report and hands it to a
 * modal window, whose exec() returns when it is closed. Exceptions end in showError(), which falls
 * back to stderr if the box itself cannot be made. Both are noexcept, so an exception that got
 * past them would end the program.
 */
#include "quorrel/preview/PreviewLauncher.h"

#include "exchange/ExchangeFolder.h"
#include "quorrel/engine/ProcessMemory.h"
#include "quorrel/engine/Quoted.h"
#include "quorrel/engine/RptTempIni.h"
#include "quorrel/preview/PreviewWindow.h"
#include "quorrel/preview/QtDialogTranslation.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

namespace quorrel {

QString PreviewLauncher::caption()
{
    return QStringLiteral("報表預覽");
}

void PreviewLauncher::showError(QWidget* parent, const QString& message) noexcept
{
    try {
        QMessageBox box(QMessageBox::Critical, caption(), message, QMessageBox::Ok, parent);
        box.exec();
    } catch (...) {
        std::fprintf(stderr, "quorrel: %s\n", qUtf8Printable(message));
    }
}

void PreviewLauncher::run(const QString& libraryFolder) noexcept
{
    // Without a QApplication no widget can be made, not even a message box.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fputs("quorrel: ShowPreview needs the program's QApplication\n", stderr);
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    // Declared outside the try block so that it still exists while the handlers show their boxes.
    const QtDialogTranslation chineseDialogs;
    try {
        if (libraryFolder.isEmpty())
            throw Error(QStringLiteral("找不到報表預覽程式庫所在的資料夾。"));
        const Report::Sources sources =
            RptTempIni::read(exchange::ExchangeFolder::of(libraryFolder) + QStringLiteral("rpttemp.ini"));
        if (!QFileInfo::exists(sources.templatePath))
            throw Error(QStringLiteral("找不到報表範本 %1。")
                            .arg(shownPath(QDir::toNativeSeparators(sources.templatePath))));
        std::unique_ptr<Report> report = Report::open(sources);
        ProcessMemory::returnLargeBlocks();
        PreviewWindow window(std::move(report), parent);
        window.exec();
    } catch (const Error& e) {
        showError(parent, e.message());
    } catch (const std::exception& e) {
        showError(parent, QStringLiteral("報表預覽失敗：%1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        showError(parent, QStringLiteral("報表預覽發生未預期的錯誤。"));
    }
}

} // namespace quorrel
