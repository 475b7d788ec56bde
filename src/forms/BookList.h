#pragma once
// The book-list grid of the card, archive and search windows: the book list
// (the shared one, or the archive's) with the columns of a book each window
// shows, in its own order and widths. The columns are named here once, for
// every window.
//
//     grAllCat = forms::bookList(page, DM_frm->tBooks_, DbGrid::defaultOptions(),
//                                {{BookColumn::Title, 211}, {BookColumn::Publisher}}, {}, {4, 4, 698, 134});

#include "uikit/DbGrid.h"

#include <QRect>
#include <QString>

#include <initializer_list>

class QWidget;

namespace dbkit {
class DataSource;
}

namespace forms {

enum class BookColumn {
    Date,          // the row's date ("Дата")
    Title,
    Publisher,
    Edition,
    Year,
    Pages,
    Summary,
    Note,
    Index,         // the classification index, main
    PaddingIndex,  // and additional
    Volumes,
    Copies,
    AuthorSign,
};

struct BookListColumn {
    BookColumn column;
    int width = 0;  // 0: the field's display width
};

uikit::DbGrid* bookList(QWidget* parent, dbkit::DataSource* books, uikit::DbGrid::Options options,
                        std::initializer_list<BookListColumn> columns, const QString& hint, QRect geometry);

} // namespace forms
