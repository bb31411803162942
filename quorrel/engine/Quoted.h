#pragma once

#include "exchange/Quoted.h"

namespace quorrel {

// Values and paths in messages are cut as the data files' messages cut them.
using exchange::quoted;
using exchange::shownPath;

} // namespace quorrel
