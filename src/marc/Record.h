#pragma once
// One MARC record as text: the leader, control fields (tag below 010) and
// data fields with two indicators and their subfields, in the order they
// came. Both MARC 21 and UNIMARC/RUSMARC records use this one shape; the
// scheme only decides what the tags mean (see Mapping.h).

#include <QList>
#include <QString>
#include <QStringList>

namespace marc {

struct Subfield {
    QChar code;
    QString value;
    bool operator==(const Subfield&) const = default;
};

struct Field {
    QString tag;
    // Control fields carry `data`; data fields carry indicators and subfields.
    QString data;
    QChar ind1 = QLatin1Char(' ');
    QChar ind2 = QLatin1Char(' ');
    QList<Subfield> subfields;

    bool isControl() const;
    // The first subfield with `code`, or an empty string.
    QString value(QChar code) const;
    // Every subfield with `code`, in order.
    QStringList values(QChar code) const;
    bool operator==(const Field&) const = default;
};

struct Record {
    QString leader;
    QList<Field> fields;

    QList<const Field*> all(const QString& tag) const;
    const Field* first(const QString& tag) const;
    // Data of the first control field `tag`, or an empty string.
    QString control(const QString& tag) const;

    Field& addControl(const QString& tag, const QString& data);
    Field& addData(const QString& tag, QChar ind1 = QLatin1Char(' '), QChar ind2 = QLatin1Char(' '));
    bool operator==(const Record&) const = default;
};

// A record in the line form librarians know ("245 10 $a Title $b ..."), for
// previews and test failures.
QString toText(const Record& record);

} // namespace marc
