#pragma once

#include <QString>

namespace ds {
class ClientDataSet;
}

/// Hands a print to the report previewer: the exchange files it reads, then its ShowPreview.
namespace PrintHandOff {

/// The report template of print layout `layout` (0 to 5), relative to the program folder.
QString templateName(int layout);

/// Writes, in the exchange folder of programFolder (with its trailing separator; see
/// exchange::ExchangeFolder), rpttemp.ini naming the template of `layout` and the two data
/// files, then saves `customers` to temp.cds and `storeChoice` to temp2.cds (old ones deleted
/// first; a closed data set writes no file), then loads the previewer library and calls its
/// ShowPreview, releasing the library whatever happens. Throws at the first failure; nothing
/// after it is done. An exchange folder or data file that cannot be made throws
/// kovrin::EFileError with exchange/'s message. A library that cannot be loaded throws
/// EDLLLoadError "Unable to Load DLL" once the files are written; one without ShowPreview
/// does nothing.
void print(const QString& programFolder, int layout, ds::ClientDataSet& customers,
           ds::ClientDataSet& storeChoice);

} // namespace PrintHandOff
