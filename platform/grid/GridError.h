#pragma once

#include "core/Exception.h"

namespace grid {
/// A grid setting that cannot be used, worded for whoever configured the grid.
KOVRIN_DECLARE_EXCEPTION(EGridError, kovrin::Exception);
} // namespace grid
