#pragma once

#include "quorrel/engine/Report.h"

#include <QString>

namespace quorrel {

/// Reads rpttemp.ini, the file in which the program names the template and the two data files
/// of a print: section [rpttemp], keys path, tempfile and tempfile2, values in Big5. The rules
/// are those of the program's INI writer and of Windows' reader: section and key names match
/// without regard to case, the first of a repeated key counts, lines starting with ; or # are
/// comments, a value may stand in double quotes, and a relative path is taken from the INI
/// file's own folder.
class RptTempIni
{
public:
    /// Whether the file must name the customers' data file (tempfile). The preview always
    /// needs it; quorrel-render renders the store's parts alone without it.
    enum class CustomerFile { Required, Optional };

    /// The three files named by iniPath; throws Error naming the file and what is wrong.
    static Report::Sources read(const QString& iniPath, CustomerFile customerFile = CustomerFile::Required);
};

} // namespace quorrel
