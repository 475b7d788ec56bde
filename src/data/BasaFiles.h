#pragma once
// File work on the copies of attached documents in "Basa": made and removed
// by name only, so that a link planted there never lets the program change
// or delete a file elsewhere. Failures come back as the reason in Russian.

#include <QString>

namespace data {

// True when `path` names an entry directly in the directory `basa` (the
// entry itself is not followed: a link in Basa is Basa's, whatever it
// points to).
bool namedInDirectory(const QString& path, const QString& basa);

// Makes `dir` (and its parents) when missing. Empty on success, otherwise
// why it could not be made.
QString makeDirectory(const QString& dir);

// Copies `source` to `target`, replacing whatever name `target` was (a link
// is replaced, never written through). The bytes go to a fresh file beside
// the target first and take its name only when all are there, so a failed
// copy leaves the old target untouched. Empty on success, otherwise why.
QString copyFile(const QString& source, const QString& target);

// Removes the name `path`: a link goes, never what it points to; a file
// with other hard links keeps them. Permissions are never changed (a
// directory entry is removed whatever the file's read-only bits say).
// True when the name is gone.
bool removeName(const QString& path);

// The reason for an errno value, in the program's language.
QString reasonText(int error);

} // namespace data
