#pragma once
// A data grid: a table view over the dataset of a data source whose current
// row is the dataset's cursor. Selecting a row moves the dataset (posting the
// row left); the dataset moving, by any control, moves the selection. Rows
// are fetched as the grid scrolls.
//
// An editor opens only when the librarian starts it: F2, a double-click, or
// typing in a cell they chose (clicked or moved to by key) or in a row being
// edited already. Entering a page
// or the cursor moved by another control opens none.
//
// Keys: Insert inserts a row, Ctrl+Delete deletes the current row (asking
// "Удалить запись?" with the ConfirmDelete option), Down on the last row
// appends one (neither with EditRowsOnly), Esc cancels the row's edit. Typing
// into a cell starts editing only when the data source's autoEdit is on or
// the row already edits.
//
// With MultiSelect the user selects rows (click, Ctrl+click, Shift+click) and
// the selection is the grid's own: the dataset's cursor moving, by this grid
// or any other control, leaves it as it is, and it is emptied when the rows
// are reset (the dataset reopened).

#include "dbkit/DataSource.h"
#include "uikit/DbGridColumn.h"

#include <QPointer>
#include <QTableView>

namespace uikit {

class DatasetModel;
class DbGridDelegate;

class DbGrid : public QTableView {
    Q_OBJECT
public:
    enum Option {
        TitleRow = 0x1,
        RowIndicator = 0x2,
        Editing = 0x4,
        AlwaysShowEditor = 0x8,
        MultiSelect = 0x10,
        ConfirmDelete = 0x20,
        // A row inserted and left unchanged is cancelled when the grid moves off it.
        CancelOnExit = 0x40,
        TabMovesCells = 0x80,
        ColumnResize = 0x100,
        GridLines = 0x200,
        // Rows are edited in place but never inserted or appended from the
        // grid (a grid over a list whose rows come from elsewhere).
        EditRowsOnly = 0x400,
    };
    Q_DECLARE_FLAGS(Options, Option)
    // The standard set: title row, row indicator, editing, delete
    // confirmation, cancel on exit, tabs, column resizing, grid lines.
    static Options defaultOptions();

    explicit DbGrid(QWidget* parent = nullptr);

    dbkit::DataSource* dataSource() const;
    void setDataSource(dbkit::DataSource* source);
    dbkit::Dataset* dataset() const;
    DatasetModel* datasetModel() const { return m_model; }

    // Empty (default): a column for every visible field.
    QList<DbGridColumn> columns() const;
    void setColumns(const QList<DbGridColumn>& columns);
    void addColumn(const DbGridColumn& column);
    void addColumn(const QString& fieldName, int width = 0, const QString& title = QString());

    Options options() const { return m_options; }
    void setOptions(Options options);
    void setOption(Option option, bool on = true);

    // Takes the focus and opens the editor of the current row's first cell
    // the user may change (after an insertion, so typing fills the new row).
    void editFirstCell();

    // Rows selected (ascending); without MultiSelect, the current row alone.
    QList<int> selectedRows() const;
    // Empties the selection of a MultiSelect grid.
    void clearSelectedRows();

signals:
    // A data cell was clicked (after the cursor moved to its row).
    void cellClicked(int column);
    // A mouse button was released over the grid.
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    void attach();
    void applyOptions();
    void applyColumns();
    void followCursor();
    void moveCursorTo(int row);
    void commitOpenEditor();
    void editorEdited(QWidget* editor);
    bool canChange() const;
    bool canAddRows() const;
    bool atLastRow() const;
    void deleteRow();

    DatasetModel* m_model;
    DbGridDelegate* m_delegate;
    QPointer<dbkit::DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    Options m_options;
    QList<bool> m_widthDone;  // per column: width applied
    bool m_following = false;
    bool m_keepShownAbove = false;
    // While a key or a mouse button of the librarian is being handled.
    bool m_userActing = false;
    // The current cell was chosen by the librarian (a click, a move by key)
    // since the grid was shown or the cursor moved by itself.
    bool m_cellChosen = false;
    struct UserActing {
        explicit UserActing(DbGrid* g) : grid(g), was(g->m_userActing) { grid->m_userActing = true; }
        ~UserActing() { grid->m_userActing = was; }
        DbGrid* grid;
        bool was;
    };
};

} // namespace uikit

Q_DECLARE_OPERATORS_FOR_FLAGS(uikit::DbGrid::Options)
