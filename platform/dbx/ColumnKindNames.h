#pragma once

#include "dbx/DriverApi.h"

#include <QString>

namespace dbx {
/// The name of a column kind in the layer's messages ("String", "Float", "BCD", "Memo", ...).
QString columnKindName(driver::ColumnKind kind);
} // namespace dbx
