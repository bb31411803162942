#pragma once

#include "quorrel/engine/Report.h"

#include <QString>

namespace quorrel {

/// Reads rpttemp.ini, the file in which the program names the template and the two data files
/// of a print: section [rpttemp], keys path, tempfile and tempfile2, values in Big5. Section
/// and key names are matched without regard to case, as the program's INI writer does.
class RptTempIni
{
public:
    /// The three files named by iniPath; throws Error naming the file and what is wrong.
    static Report::Sources read(const QString& iniPath);

    /// The text of a value as it was written (Big5, optionally in double quotes).
    static QString decodeValue(QByteArray raw);
};

} // namespace quorrel
