#pragma once
// The catalogue database as a set of scripts, the one way to build it, and
// the way a catalogue made by an earlier version becomes the current one.
//
// Versions: the catalogue holds the number of the last upgrade step it has
// (T_SCHEMA_VERSION, sql/version.sql). Each change to the schema is a step
// sql/upgrade/NNN-name.sql, NNN the version it makes; a step is applied in one
// transaction that also writes its number, so a catalogue is always at one
// version, never between two. A released step is never edited: a later
// change is a new step, and the create scripts change with it. Catalogues
// made before the stamp are recognised by their shape (recogniseVersion()).
// Within a step, DDL and data go together, except rows into a table the same
// step creates (the engine knows it only after the commit): those are the
// next step's. A select in a step is a guard, run first: each row it returns
// (a reason, an entry) names data the step cannot take, and stops it.

#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dbkit {
class Database;
}

namespace data {

// The scripts in the order they must run: tables, rules, procedures, the
// tables of record exchange, the history of changes, the roles with their
// grants (they name every object before them), and the version table with
// currentSchemaVersion().
QStringList schemaScripts();

// Creates a new catalogue database with every table, rule and procedure,
// stamped with currentSchemaVersion().
// `name` is a local path (embedded engine) or "host:path" (server).
// Refuses an existing local file; throws dbkit::Error on failure.
void createCatalogue(const QString& name, const dbkit::CreateOptions& options = {});

struct UpgradeStep {
    int version = 0;  // the version the step makes
    QString name;     // the file name without number and extension
    QString script;
};

// Every step, ascending; their numbers run 2, 3, ... without a gap.
QList<UpgradeStep> upgradeSteps();
// The version this program creates and upgrades to: the last step's.
int currentSchemaVersion();

// The questions below read in the database's transaction (seeing what it
// wrote and has not committed), and write nothing.

// The stamped version; nullopt for a catalogue made before the stamp.
// Throws dbkit::Error.
std::optional<int> storedVersion(dbkit::Database& db);
// The version of an unstamped catalogue from its shape: the releases before
// the stamp each added something the next kept. Throws dbkit::Error (in
// Russian) for a database that is none of them.
int recogniseVersion(dbkit::Database& db);

// Attachments of other programs to the database (this connection's not
// counted, nor the engine's own). Throws dbkit::Error.
int otherAttachments(dbkit::Database& db);

// The schema as sorted lines, one per table, column (with its type),
// index, constraint, procedure and parameter, trigger, grant, role,
// sequence, exception and domain, read from the system tables. Names the
// engine makes up (RDB$PRIMARY12, INTEG_34) are left out, the objects
// described by what they are. Sources compare with runs of white space as
// one blank. Throws dbkit::Error.
QStringList describeSchema(dbkit::Database& db);
// The lines of a fresh catalogue's description, made once per process in a
// temporary embedded database. Throws dbkit::Error.
QStringList freshSchemaDescription();
// "+ line" for lines only `actual` has, "- line" for those it lacks.
QStringList schemaDifferences(const QStringList& expected, const QStringList& actual);

struct UpgradeHooks {
    // Called once a catalogue older than this program was found, before
    // anything is written, with its version: writes the verified backup.
    // Throws dbkit::Error to stop the upgrade.
    std::function<void(int fromVersion)> backup;
    // One line for the librarian per thing done: "шаг 5 (…): готово".
    std::function<void(const QString& line)> report;
};

struct UpgradeResult {
    int fromVersion = 0;   // recognised or stamped before the upgrade
    int toVersion = 0;
    bool stamped = false;  // the catalogue had no stamp before
    QStringList differences;  // from a fresh catalogue's schema; empty: equal
};

// Brings the catalogue `name` to currentSchemaVersion(): refuses while other
// programs are attached, a catalogue newer than this program, and a shape it
// does not know; calls hooks.backup, stamps an unstamped catalogue, applies
// each missing step in its own transaction, packs the quick-find index, and
// compares the schema with a fresh catalogue's. A step that fails (a guard
// naming rows the step cannot take, or the server's refusal) is rolled back
// whole and throws dbkit::Error with a Russian sentence; the catalogue stays
// at the version of the last step that committed, which a later upgrade
// continues from. Throws dbkit::Error.
UpgradeResult upgradeCatalogue(const QString& name, const dbkit::CreateOptions& options,
                               const UpgradeHooks& hooks = {});

} // namespace data
