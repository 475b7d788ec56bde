/*
 * Turns a BookPlan into table rows with six insert statements whose texts the constructor builds
 * from the table suffix. write() inserts the book row first, then one row per list element, each
 * carrying the book's code as the link. No transaction is opened or committed here, so the caller
 * decides whether a record is stored as a whole.
 */
#include "admin/BookWriter.h"

#include "dbkit/Sql.h"

namespace admin {
namespace {

QVariant orNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Negative codes become null as well as zero: 7 is bound as 7, 0 and -1 as null.
QVariant orNull(int code)
{
    return code > 0 ? QVariant(code) : QVariant();
}

} // namespace

// Table and column names cannot be bound as parameters, so the suffix goes into the text itself.
BookWriter::BookWriter(dbkit::Database& db, const QString& suffix)
    : m_db(db)
    , m_book(QStringLiteral("insert into T_BOOKS%1 (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, "
                            "AMOUNT_PAGES, CODE_ISSUE, PHOTO, SUMMARY, NOTE, INDE_, PADDING_INDEX, "
                            "CODE_AUTOR_SIGN, AMOUNT_VOLUMES, AMOUNT_COPIES, DATA) "
                            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(suffix))
    , m_person(QStringLiteral("insert into T_AUTORS_BOOK%1 (CODE_BOOK, CODE_AUTOR, CODE_CATEGORY_AUT) "
                              "values (?, ?, ?)").arg(suffix))
    , m_heading(QStringLiteral("insert into T_BETW_HEADING%1 (CODE_BOOK, %2) values (?, ?)")
                    .arg(suffix, suffix == QLatin1String("_ARXIV") ? QStringLiteral("C0DE_HEADING")
                                                                    : QStringLiteral("CODE_HEADING")))
    , m_series(QStringLiteral("insert into T_BETW_SERIES%1 (CODE_BOOK, CODE_SERIES) values (?, ?)").arg(suffix))
    , m_subject(QStringLiteral("insert into T_BETW_PREDMET%1 (CODE_BOOK, CODE_PREDMET) values (?, ?)").arg(suffix))
    , m_inventory(QStringLiteral("insert into T_BETW_INV_NUMBER%1 (CODE_BOOK, INV_NUMBER) values (?, ?)").arg(suffix))
{
}

void BookWriter::write(const BookPlan& b)
{
    // The order must match the column list of m_book. Pages and copies skip orNull(), so a zero
    // there is stored as 0.
    dbkit::exec(m_db, m_book,
                {b.code, b.name, orNull(b.publisher), orNull(b.year), b.pages, orNull(b.issue),
                 b.photo.isEmpty() ? QVariant() : QVariant(b.photo), orNull(b.summary), orNull(b.note),
                 orNull(b.index), orNull(b.paddingIndex), orNull(b.sign), orNull(b.volumes), b.copies, b.entered});
    for (const auto& [person, category] : b.persons)
        dbkit::exec(m_db, m_person, {b.code, person, category});
    for (int h : b.headings)
        dbkit::exec(m_db, m_heading, {b.code, h});
    for (int s : b.series)
        dbkit::exec(m_db, m_series, {b.code, s});
    for (int s : b.subjects)
        dbkit::exec(m_db, m_subject, {b.code, s});
    for (const QString& n : b.inventory)
        dbkit::exec(m_db, m_inventory, {b.code, n});
}

} // namespace admin
