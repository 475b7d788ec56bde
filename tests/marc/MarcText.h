#pragma once
// Test records written the way cataloguers read them:
//   "001 73090924", "245 10 $aTitle :$bsubtitle", "700  1$aИванов$bИ. И."
// and ISO 2709 bytes assembled by hand, in any charset, for the file tests.

#include "marc/Record.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <utility>

inline marc::Record marcRecord(const QStringList& lines, const QString& leader = QStringLiteral("00000nam a2200000 a 4500"))
{
    marc::Record r;
    r.leader = leader;
    for (const QString& line : lines) {
        const QString tag = line.left(3);
        if (tag < QLatin1String("010")) {
            r.addControl(tag, line.mid(4));
            continue;
        }
        marc::Field& f = r.addData(tag, line.at(4), line.at(5));
        const QStringList parts = line.mid(7).split(QLatin1Char('$'), Qt::SkipEmptyParts);
        for (const QString& p : parts)
            f.subfields << marc::Subfield{p.at(0), p.mid(1)};
    }
    return r;
}

// One ISO 2709 record from a 24-byte leader and (tag, field bytes) pairs; a
// data field's bytes are its indicators and "\x1f" subfields.
inline QByteArray isoRecord(QByteArray leader, const QList<std::pair<QByteArray, QByteArray>>& fields)
{
    QByteArray directory, data;
    for (const auto& [tag, body] : fields) {
        const QByteArray field = body + '\x1e';
        directory += tag + QByteArray::number(field.size()).rightJustified(4, '0') +
                     QByteArray::number(data.size()).rightJustified(5, '0');
        data += field;
    }
    directory += '\x1e';
    const int base = 24 + int(directory.size());
    const int length = base + int(data.size()) + 1;
    leader = leader.leftJustified(24, ' ', true);
    leader.replace(0, 5, QByteArray::number(length).rightJustified(5, '0'));
    leader.replace(12, 5, QByteArray::number(base).rightJustified(5, '0'));
    return leader + directory + data + '\x1d';
}
