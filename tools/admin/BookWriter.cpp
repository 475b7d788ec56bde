/*
 * Stores a BookPlan as one book row and then a row for each entry of its lists. The constructor
 * puts the table suffix into six insert statements, and write() runs them again for each book, so
 * one writer serves one set of tables. It opens no transaction: a failure halfway leaves the rows
 * already written for the caller to roll back.
 */
#include "admin/BookWriter.h"

namespace admin {
namespace {

QVariant orNull(const QString& text)
{
    return text.isEmpty() ? nullText() : QVariant(text);
}

// Negative codes become null as well as zero.
QVariant orNull(int code)
{
    return code > 0 ? QVariant(code) : nullInt();
}

} // namespace

// The suffix becomes part of the SQL text, so "_ARXIV" gives T_BOOKS_ARXIV and also switches the
// heading column to C0DE_HEADING.
BookWriter::BookWriter(const QSqlDatabase& db, const QString& suffix)
    : m_book(db, QStringLiteral("insert into T_BOOKS%1 (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, "
                                "AMOUNT_PAGES, CODE_ISSUE, PHOTO, SUMMARY, NOTE, INDE_, PADDING_INDEX, "
                                "CODE_AUTOR_SIGN, AMOUNT_VOLUMES, AMOUNT_COPIES, DATA) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(suffix))
    , m_person(db, QStringLiteral("insert into T_AUTORS_BOOK%1 (CODE_BOOK, CODE_AUTOR, CODE_CATEGORY_AUT) "
                                  "values (?, ?, ?)").arg(suffix))
    , m_heading(db, QStringLiteral("insert into T_BETW_HEADING%1 (CODE_BOOK, %2) values (?, ?)")
                        .arg(suffix, suffix == QLatin1String("_ARXIV") ? QStringLiteral("C0DE_HEADING")
                                                                        : QStringLiteral("CODE_HEADING")))
    , m_series(db, QStringLiteral("insert into T_BETW_SERIES%1 (CODE_BOOK, CODE_SERIES) values (?, ?)").arg(suffix))
    , m_subject(db, QStringLiteral("insert into T_BETW_PREDMET%1 (CODE_BOOK, CODE_PREDMET) values (?, ?)").arg(suffix))
    , m_inventory(db, QStringLiteral("insert into T_BETW_INV_NUMBER%1 (CODE_BOOK, INV_NUMBER) values (?, ?)").arg(suffix))
{
}

// The values follow the constructor's column order and must change together with it. Name, pages
// and copies go in unconverted, so zero pages is stored as 0 and not as null.
void BookWriter::write(const BookPlan& b)
{
    m_book.exec({b.code, b.name, orNull(b.publisher), orNull(b.year), b.pages, orNull(b.issue),
                 b.photo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(b.photo),
                 orNull(b.summary), orNull(b.note), orNull(b.index), orNull(b.paddingIndex), orNull(b.sign),
                 orNull(b.volumes), b.copies, b.entered});
    for (const auto& [person, category] : b.persons)
        m_person.exec({b.code, person, category});
    for (int h : b.headings)
        m_heading.exec({b.code, h});
    for (int s : b.series)
        m_series.exec({b.code, s});
    for (int s : b.subjects)
        m_subject.exec({b.code, s});
    for (const QString& n : b.inventory)
        m_inventory.exec({b.code, n});
}

} // namespace admin
