/*
 * Builds the book grid of a window from the list of columns it asks for. Each BookColumn is
 * translated to a dataset field name, and the resulting list goes to Controls::grid in the
 * caller's order.
 */
#include "forms/BookList.h"

#include "uikit/Controls.h"

namespace forms {

namespace {

QString fieldOf(BookColumn column)
{
    // Without a default branch, a compiler that warns about unhandled enumerators can point to a
    // new BookColumn that has no field here.
    switch (column) {
    case BookColumn::Date: return QStringLiteral("DATA");
    case BookColumn::Title: return QStringLiteral("NAME_BOOK");
    case BookColumn::Publisher: return QStringLiteral("Publishing");
    case BookColumn::Edition: return QStringLiteral("Issue");
    case BookColumn::Year: return QStringLiteral("Year");
    case BookColumn::Pages: return QStringLiteral("AMOUNT_PAGES");
    case BookColumn::Summary: return QStringLiteral("SUMMARY");
    case BookColumn::Note: return QStringLiteral("NOTE");
    case BookColumn::Index: return QStringLiteral("INDE_");
    case BookColumn::PaddingIndex: return QStringLiteral("PADDING_INDEX");
    case BookColumn::Volumes: return QStringLiteral("AMOUNT_VOLUMES");
    case BookColumn::Copies: return QStringLiteral("AMOUNT_COPIES");
    case BookColumn::AuthorSign: return QStringLiteral("Autor_sign");
    }
    return QString();
}

} // namespace

uikit::DbGrid* bookList(QWidget* parent, dbkit::DataSource* books, uikit::DbGrid::Options options,
                        std::initializer_list<BookListColumn> columns, const QString& hint, QRect geometry)
{
    QList<uikit::DbGridColumn> shown;
    shown.reserve(qsizetype(columns.size()));
    // For example, {{Title, 211}, {Publisher}} becomes {"NAME_BOOK", 211} and {"Publishing", 0}.
    // Repeated columns are kept.
    for (const BookListColumn& c : columns)
        shown.append({fieldOf(c.column), c.width});
    return uikit::Controls::grid(parent, books, options, shown, hint, geometry);
}

} // namespace forms
