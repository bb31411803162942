#pragma once

// The driver interface with default visibility: the library hides everything else, but the
// loader must recognise the exception types thrown from here and share the interfaces' vtables.

#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif
#include "dbx/DriverApi.h"
#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#define FBDRIVER_EXPORT __attribute__((visibility("default")))
