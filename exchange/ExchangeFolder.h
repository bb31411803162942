#pragma once

#include <QString>

namespace exchange {

/// Where a print's exchange files (rpttemp.ini, temp.cds, temp2.cds) lie: the program writes
/// them there and the previewer library reads them from there, both by this one rule.
///
/// A program folder that the user can write keeps them, as a checkout's build folder or a
/// portable copy always has. An installed program folder is shared by every account of the desk
/// and is never written: it holds sharedMarker(), put there by the package. There, and where the
/// program folder cannot be written, each account gets a folder of its own, mode 0700:
/// $XDG_RUNTIME_DIR/kovrin, else kovrin in the user's cache folder (~/.cache/kovrin).
namespace ExchangeFolder {

/// The name of the file that marks a program folder shared by every account of the desk.
QString sharedMarker();

/// The folder for programFolder (both with a trailing separator). Makes nothing.
QString of(const QString& programFolder);

/// The same folder, made (mode 0700) when it is the user's own and missing. Throws Error when
/// it cannot be made, or when what is there is not a folder of this user's that others are
/// kept out of: files of one account are never handed to another.
QString prepare(const QString& programFolder);

} // namespace ExchangeFolder
} // namespace exchange
