#pragma once

#include "core/Exception.h"

namespace dbx {
/// A failure of the database layer or of a data set, worded for the operator.
KOVRIN_DECLARE_EXCEPTION(EDatabaseError, kovrin::Exception);
} // namespace dbx
