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

enum class Scheme;

// The record as a valid record of `scheme`, whatever came in: leader/10-11
// "22" and 20-23 "4500" (UNIMARC "450 "), other leader bytes ASCII; tags of
// three letters or digits; indicators a digit, a small letter or blank;
// subfield codes ASCII graphic characters the MARCXML schema allows (a
// subfield with any other code joins the one before it); no control
// characters in text; no data field without subfields, no empty control
// field. `fixes` gets one line per change ("поле 082: индикатор 1 «²»
// заменён пробелом").
Record validRecord(const Record& record, Scheme scheme, QStringList* fixes = nullptr);

// The record with its text in Unicode composed form, as the catalogue
// compares it (MARC-8 and many UTF-8 records write letters as base plus
// combining mark).
Record composed(const Record& record);

// A record in the line form librarians know ("245 10 $a Title $b ..."), for
// previews and test failures.
QString toText(const Record& record);

} // namespace marc
