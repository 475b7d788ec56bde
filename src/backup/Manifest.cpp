/*
 * Computes, stores and compares a fingerprint of a Firebird database. readManifest() goes through
 * the user tables and generators over one attachment, hashes each row and folds the digests into a
 * RowSum, whose hex form becomes the table's checksum. toText() and fromText() carry the result to
 * and from tab-separated text, and readManifestFile() loads it from the path manifestPath() gives.
 * differences() words for the user what it finds unlike in two manifests. Sums already stored stay
 * comparable only while the hashing scheme and the text format are unchanged.
 */
#include "backup/Manifest.h"

#include "backup/FbAttachment.h"
#include "dbkit/Error.h"
#include "dbkit/Metadata.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <cstring>
#include <memory>
#include <vector>

namespace backup {

namespace {

// A multiset sum of 128-bit row hashes: the order rows come back in does not
// matter, a changed, missing or doubled row does.
struct RowSum {
    // The two fields form one 128-bit number that wraps on overflow.
    quint64 low = 0;
    quint64 high = 0;
    // The digest must have at least 16 bytes; of the 32 that SHA-256 gives, the first 16 are used.
    void add(const QByteArray& digest)
    {
        quint64 a = 0, b = 0;
        std::memcpy(&a, digest.constData(), 8);
        std::memcpy(&b, digest.constData() + 8, 8);
        // An unsigned sum smaller than before has wrapped, so one is carried into high: low at
        // 2^64-1 plus 2 gives 1, and high grows by b + 1.
        const quint64 before = low;
        low += a;
        high += b + (low < before ? 1 : 0);
    }
    // Each half is padded to 16 digits, so the checksum has a fixed 32 and a table without rows
    // gets 32 zeros.
    QByteArray hex() const
    {
        return QByteArray::number(high, 16).rightJustified(16, '0')
            + QByteArray::number(low, 16).rightJustified(16, '0');
    }
};

QStringList names(Attachment& a, const QString& sql)
{
    QStringList list;
    Cursor c(a, sql);
    while (c.next())
        list.append(c.text(0));
    return list;
}

} // namespace

qint64 Manifest::rowCount() const
{
    qint64 n = 0;
    for (const TableSum& t : tables)
        n += t.rows;
    return n;
}

QByteArray Manifest::toText() const
{
    // fromText() demands this first line exactly, so the two change together.
    QByteArray text = "shelfwise-manifest 1\n";
    if (!source.isEmpty())
        text += "source\t" + source.toUtf8() + '\n';
    if (made.isValid())
        text += "made\t" + made.toUTC().toString(Qt::ISODate).toUtf8() + '\n';
    for (const TableSum& t : tables)
        text += "table\t" + t.table.toUtf8() + '\t' + QByteArray::number(t.rows) + '\t' + t.checksum + '\n';
    for (const GeneratorValue& g : generators)
        text += "generator\t" + g.generator.toUtf8() + '\t' + QByteArray::number(g.value) + '\n';
    return text;
}

Manifest Manifest::fromText(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first() != "shelfwise-manifest 1")
        throw dbkit::Error(QStringLiteral("Файл контрольных сумм повреждён или это не файл контрольных сумм копии."));
    Manifest m;
    // toText() ends with a newline, so split() yields an empty last piece, which must be skipped
    // rather than rejected.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> f = lines[i].split('\t');
        // Stays false for an unknown tag, a wrong number of fields or a number that does not
        // parse; one such line rejects the whole text.
        bool ok = false;
        if (f.size() == 4 && f[0] == "table") {
            m.tables.append({QString::fromUtf8(f[1]), f[2].toLongLong(&ok), f[3]});
        } else if (f.size() == 3 && f[0] == "generator") {
            m.generators.append({QString::fromUtf8(f[1]), f[2].toLongLong(&ok)});
        } else if (f.size() == 2 && f[0] == "source") {
            m.source = QString::fromUtf8(f[1]);
            ok = true;
        } else if (f.size() == 2 && f[0] == "made") {
            m.made = QDateTime::fromString(QString::fromUtf8(f[1]), Qt::ISODate);
            ok = m.made.isValid();
        }
        if (!ok)
            throw dbkit::Error(QStringLiteral("Файл контрольных сумм повреждён или это не файл контрольных сумм копии."));
    }
    return m;
}

Manifest readManifest(const QString& database, const Credentials& credentials)
{
    Attachment a(database, credentials);
    Manifest m;
    const QStringList tables = names(a, QStringLiteral(
        "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
    for (const QString& table : tables) {
        Cursor c(a, QStringLiteral("SELECT * FROM ") + dbkit::metadata::quotedName(table));
        TableSum sum{table, 0, {}};
        RowSum rows;
        while (c.next()) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            for (int i = 0; i < c.columns(); ++i) {
                if (c.isNull(i)) {
                    // A null adds N alone, while an empty value adds V and a zero length, so the
                    // two hash differently.
                    hash.addData(QByteArrayView("N", 1));
                    continue;
                }
                const QByteArray value = c.bytes(i);
                // The length keeps the column borders: without it the rows (ab, c) and (a, bc)
                // would feed the same letters to the hash.
                const quint32 length = quint32(value.size());
                hash.addData(QByteArrayView("V", 1));
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), 4));
                hash.addData(value);
            }
            rows.add(hash.result());
            ++sum.rows;
        }
        sum.checksum = rows.hex();
        m.tables.append(sum);
    }
    const QStringList generators = names(a, QStringLiteral(
        "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    for (const QString& g : generators) {
        // A step of 0 reads the generator without moving it.
        Cursor c(a, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(dbkit::metadata::quotedName(g)));
        if (c.next())
            m.generators.append({g, c.integer(0)});
    }
    return m;
}

QStringList differences(const Manifest& source, const Manifest& copy)
{
    QStringList out;
    // Looked up by name, so the order of the tables does not matter. A table found in both is
    // removed, and what is left at the end exists in the copy alone.
    QMap<QString, TableSum> copied;
    for (const TableSum& t : copy.tables)
        copied.insert(t.table, t);
    for (const TableSum& t : source.tables) {
        // The tests run from coarse to fine and stop at the first mismatch, so a table with a
        // different row count gets one line, not a second one about its values.
        const auto it = copied.constFind(t.table);
        if (it == copied.cend())
            out.append(QStringLiteral("%1: таблицы нет в копии").arg(t.table));
        else if (it->rows != t.rows)
            out.append(QStringLiteral("%1: %2 строк, в источнике %3").arg(t.table).arg(it->rows).arg(t.rows));
        else if (it->checksum != t.checksum)
            out.append(QStringLiteral("%1: значения отличаются от источника").arg(t.table));
        copied.remove(t.table);
    }
    for (const QString& extra : copied.keys())
        out.append(QStringLiteral("%1: таблицы нет в источнике").arg(extra));
    QMap<QString, qint64> gens;
    for (const GeneratorValue& g : copy.generators)
        gens.insert(g.generator, g.value);
    for (const GeneratorValue& g : source.generators) {
        if (!gens.contains(g.generator))
            out.append(QStringLiteral("генератор %1: нет в копии").arg(g.generator));
        else if (gens.value(g.generator) != g.value)
            out.append(QStringLiteral("генератор %1: %2, в источнике %3")
                           .arg(g.generator).arg(gens.value(g.generator)).arg(g.value));
    }
    return out;
}

QString manifestPath(const QString& backupFile)
{
    // The suffix follows the whole name: a.fbk has its sums in a.fbk.sums.
    return backupFile + QStringLiteral(".sums");
}

std::optional<Manifest> readManifestFile(const QString& backupFile)
{
    QFile sums(manifestPath(backupFile));
    // Absence is an ordinary answer; a file that exists but cannot be opened or parsed throws, so
    // callers can tell the two apart.
    if (!sums.exists())
        return std::nullopt;
    if (!sums.open(QIODevice::ReadOnly))
        throw dbkit::Error(QStringLiteral("Не удаётся прочитать файл контрольных сумм «%1»: %2.")
                               .arg(sums.fileName(), sums.errorString()));
    return Manifest::fromText(sums.readAll());
}

} // namespace backup
