#pragma once
// The catalogue database as a set of scripts, and the one way to build it.

#include "dbkit/DatabaseAdmin.h"

#include <QString>
#include <QStringList>

namespace data {

// The scripts in the order they must run: tables, rules, procedures, the
// tables of record exchange, the history of changes, and the roles with their
// grants (last: they name every object before them).
QStringList schemaScripts();

// Creates a new catalogue database with every table, rule and procedure.
// `name` is a local path (embedded engine) or "host:path" (server).
// Refuses an existing local file; throws dbkit::Error on failure.
void createCatalogue(const QString& name, const dbkit::CreateOptions& options = {});

// Opens a plain Qt connection to a catalogue for tools and fixtures.
// The returned connection name must be removed by the caller when done.
QString openConnection(const QString& name, const dbkit::CreateOptions& options,
                       const QString& connectionName);

} // namespace data
