#pragma once
// What a catalogue holds, in a few lines: the row count and a checksum of
// every value of every table, and the value of every generator. Two
// databases with equal manifests hold the same rows (in any order), so a
// restore is proven by comparing the restored manifest with the source's.

#include "backup/DatabaseName.h"

#include <QByteArray>
#include <QList>
#include <QString>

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

    bool operator==(const Manifest&) const = default;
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

} // namespace backup
