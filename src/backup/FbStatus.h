#pragma once
// The engine's own message for a failed call, joined into one text; used by
// this layer's sources only (it needs ibase.h).

#include "dbkit/Error.h"

#include <ibase.h>

#include <QString>

namespace backup {

// An operating-system error number the engine passed on (isc_arg_unix),
// kept among the error's codes above the engine's own code range.
constexpr long kSystemErrorBase = 1L << 30;

QString statusText(const ISC_STATUS* status);
// The engine's text with its codes (isc_... and kSystemErrorBase + errno).
dbkit::Error engineError(const ISC_STATUS* status);
// Throws engineError() when `status` holds an error.
void check(const ISC_STATUS* status);

} // namespace backup
