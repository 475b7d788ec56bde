#pragma once
// A catalogue record as the exchange sees it: the book's own values and its
// lists by name, before reference entries are looked up or created. Texts are
// already cut to the widths of the catalogue's columns.

#include <QList>
#include <QString>
#include <QStringList>

namespace marc {

// The catalogue's column widths, which the mapping keeps to.
inline constexpr int kTitleWidth = 199;      // NAME_BOOK
inline constexpr int kReferenceWidth = 50;   // every reference list's value
inline constexpr int kTextWidth = 99;        // SUMMARY, NOTE, INDE_, PADDING_INDEX
inline constexpr int kVolumesWidth = 50;     // AMOUNT_VOLUMES
inline constexpr int kInventoryWidth = 19;   // INV_NUMBER
inline constexpr int kSubjectWidth = 68;     // PREDMET

// The category given to authors of main and added entries.
inline const QString kAuthorCategory = QStringLiteral("автор");

enum class Scheme { Marc21, Rusmarc };

struct Person {
    QString name;
    QString category;
    bool operator==(const Person&) const = default;
};

struct BookDescription {
    QString title;
    QList<Person> authors;
    QString publisher;
    int year = 0;
    QString edition;
    int pages = 0;
    QStringList series;
    QStringList headings;
    QString index;          // INDE_
    QString paddingIndex;   // PADDING_INDEX
    QString sign;           // author sign
    QString summary;
    QString note;
    // ISBNs as given, hyphens and qualifiers dropped ("0879832355").
    QStringList isbns;
    QString controlNumber;
    // What the library itself holds, carried in the local holdings field
    // (MARC 21 852 and 876, RUSMARC 899).
    QString volumes;             // AMOUNT_VOLUMES
    int copies = 0;              // AMOUNT_COPIES
    QStringList inventoryNumbers;
    QStringList subjects;        // T_PREDMET
    bool operator==(const BookDescription&) const = default;
};

QString schemeName(Scheme scheme);  // "marc21", "rusmarc"

} // namespace marc
