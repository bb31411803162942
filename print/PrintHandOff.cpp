#include "print/PrintHandOff.h"

#include "core/Exception.h"
#include "dataset/ClientDataSet.h"
#include "exchange/ExchangeError.h"
#include "exchange/ExchangeFolder.h"
#include "print/DataSetSaver.h"
#include "print/IniFileWriter.h"
#include "print/PreviewerLibrary.h"

#include <QDir>
#include <QFile>

namespace PrintHandOff {
namespace {

/// Runs step, a making of the exchange folder or a data file in it; one that cannot be made is
/// the program's file error, whose message the window shows as exchange/ gave it ("Cannot
/// create file ...").
template <typename Step> auto asFileError(Step step)
{
    try {
        return step();
    } catch (const exchange::Error& e) {
        throw kovrin::EFileError(e.message());
    }
}

} // namespace

QString templateName(int layout)
{
    return QStringLiteral("rtm") + QDir::separator() + QStringLiteral("Kovrin%1.rtm").arg(layout);
}

void print(const QString& programFolder, int layout, ds::ClientDataSet& customers,
           ds::ClientDataSet& storeChoice)
{
    const QString templatePath = programFolder + templateName(layout);
    const QString exchangeFolder =
        asFileError([&] { return exchange::ExchangeFolder::prepare(programFolder); });
    const QString dataFile = exchangeFolder + QStringLiteral("temp.cds");
    const QString storeFile = exchangeFolder + QStringLiteral("temp2.cds");

    // Files of an earlier print never outlive this one, even where a data set is not saved;
    // a file that cannot be deleted is reported when it cannot be created.
    QFile::remove(dataFile);
    QFile::remove(storeFile);

    IniFileWriter ini(exchangeFolder + QStringLiteral("rpttemp.ini"));
    const QString section = QStringLiteral("rpttemp");
    ini.writeString(section, QStringLiteral("path"), templatePath);
    ini.writeString(section, QStringLiteral("tempfile"), dataFile);
    ini.writeString(section, QStringLiteral("tempfile2"), storeFile);

    asFileError([&] { DataSetSaver::save(customers, dataFile); });
    asFileError([&] { DataSetSaver::save(storeChoice, storeFile); });

    const PreviewerLibrary previewer(programFolder);
    if (!previewer.isLoaded())
        throw EDLLLoadError(QStringLiteral("Unable to Load DLL"));
    previewer.showPreview();
}

} // namespace PrintHandOff
