#pragma once
// How this layer refuses: one Russian sentence saying what happened and what
// to do, for the librarian, and the engine's own text below it, for the
// administrator (the layout dbkit's refusals use).

#include "dbkit/Error.h"

#include <QString>

namespace backup {

// `sentence`, a blank line, then `detail` (omitted when empty). Keeps the
// engine's codes of `cause`.
dbkit::Error refusal(const QString& sentence, const QString& detail = {});
dbkit::Error refusal(const QString& sentence, const dbkit::Error& cause);

// Made by refusal(): explained already.
bool isRefusal(const dbkit::Error& error);

// The backup file could not be read back by the engine: cut, damaged, or
// not a backup at all (the engine's gbak messages say which).
bool isDamagedBackup(const dbkit::Error& error);

} // namespace backup
