#pragma once
// What a catalogue holds, in a few lines: the row count and a checksum of
// every value of every table, and the value of every generator. Two
// databases with equal manifests hold the same rows (in any order), so a
// restore is proven by comparing the restored manifest with the source's.

#include "backup/DatabaseName.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace backup {

struct TableSum {
    QString table;
    qint64 rows = 0;
    QByteArray checksum;  // hex; independent of row order
    bool operator==(const TableSum&) const = default;
};

struct GeneratorValue {
    QString generator;
    qint64 value = 0;
    bool operator==(const GeneratorValue&) const = default;
};

struct Manifest {
    QList<TableSum> tables;          // by name
    QList<GeneratorValue> generators;
    // Where and when the backup was made; not part of what is compared.
    QString source;
    QDateTime made;

    // The same rows and generator values.
    bool operator==(const Manifest& other) const
    {
        return tables == other.tables && generators == other.generators;
    }
    qint64 rowCount() const;
    QByteArray toText() const;
    // Throws dbkit::Error on a text that is not a manifest.
    static Manifest fromText(const QByteArray& text);
};

// Reads every user table of `database` in one snapshot. Values are hashed as
// the engine stores them (no character set conversion), blobs by content.
// Throws dbkit::Error.
Manifest readManifest(const QString& database, const Credentials& credentials);

// One line per difference ("T_BOOKS: 12 rows, source 13"); empty when equal.
QStringList differences(const Manifest& source, const Manifest& copy);

// The manifest that travels with a backup file.
QString manifestPath(const QString& backupFile);
// The manifest beside `backupFile`; nullopt when there is none. Throws
// dbkit::Error when it is there but unreadable or damaged.
std::optional<Manifest> readManifestFile(const QString& backupFile);

} // namespace backup
