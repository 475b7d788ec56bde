#pragma once
// The engine's own message for a failed call, joined into one text; used by
// this layer's sources only (it needs ibase.h).

#include <ibase.h>

#include <QString>

namespace backup {

QString statusText(const ISC_STATUS* status);
// Throws dbkit::Error with the engine's message when `status` holds an error.
void check(const ISC_STATUS* status);

} // namespace backup
