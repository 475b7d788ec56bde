#include "uikit/DbGrid.h"

#include "dbkit/DataSource.h"
#include "uikit/Application.h"
#include "uikit/DatasetModel.h"
#include "uikit/DbGridDelegate.h"
#include "uikit/Dialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace uikit {

namespace {
// In pixels. It caps only widths worked out from a field; a width given by the window may be
// larger.
constexpr int MaxDefaultWidth = 320;
}

DbGrid::Options DbGrid::defaultOptions()
{
    return TitleRow | RowIndicator | Editing | ConfirmDelete | CancelOnExit | TabMovesCells | ColumnResize
        | GridLines;
}

DbGrid::DbGrid(QWidget* parent)
    : QTableView(parent), m_model(new DatasetModel(this)), m_delegate(new DbGridDelegate(this)),
      m_options(defaultOptions())
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setWordWrap(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setMinimumWidth(14);

    connect(m_model, &DatasetModel::rowsReplayed, this, &DbGrid::followCursor);
    // Rows read into the dataset's gap above the shown ones leave the shown
    // ones where they are.
    // Asked only then: finding the top row makes the header measure every
    // section it has.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int) {
        if (!m_model->fillingGap()) {
            m_keepShownAbove = false;
            return;
        }
        const int top = rowAt(0);
        m_keepShownAbove = top >= 0 && first <= top;
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (!m_keepShownAbove)
            return;
        m_keepShownAbove = false;
        const int added = last - first + 1;
        QMetaObject::invokeMethod(this, [this, added] {
            updateGeometries();
            QScrollBar* bar = verticalScrollBar();
            bar->setValue(bar->value()
                          + (verticalScrollMode() == ScrollPerItem ? added : added * verticalHeader()->defaultSectionSize()));
        }, Qt::QueuedConnection);
    });
    connect(m_model, &DatasetModel::indicatorMoved, this, [this](int from, int to) {
        QHeaderView* header = verticalHeader();
        for (int row : {from, to}) {
            if (row < 0 || header->isHidden())
                continue;
            const int y = header->sectionViewportPosition(row);
            const int h = header->sectionSize(row);
            if (y + h > 0 && y < header->viewport()->height())
                header->viewport()->update(0, y, header->viewport()->width(), h);
        }
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbGrid::applyColumns);
    connect(m_delegate, &DbGridDelegate::edited, this, &DbGrid::editorEdited);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit cellClicked(index.column());
    });
    applyOptions();
}

dbkit::DataSource* DbGrid::dataSource() const { return m_source; }
dbkit::Dataset* DbGrid::dataset() const { return m_model->dataset(); }

void DbGrid::setDataSource(dbkit::DataSource* source)
{
    if (source == m_source)
        return;
    m_source = source;
    // The model gets the source first, so that its rows are there when followCursor() looks for
    // the cursor's row among them.
    m_model->setDataSource(source);
    attach();
    followCursor();
}

void DbGrid::attach()
{
    // Without this a former source would go on moving this grid and asking for its editor's text.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (!m_source)
        return;
    m_connections << connect(m_source, &dbkit::DataSource::scrolled, this, &DbGrid::followCursor)
                  << connect(m_source, &dbkit::DataSource::walkEnded, this, &DbGrid::followCursor)
                  << connect(m_source, &dbkit::DataSource::updateRecord, this, &DbGrid::commitOpenEditor);
}

QList<DbGridColumn> DbGrid::columns() const
{
    return m_model->columns();
}

void DbGrid::setColumns(const QList<DbGridColumn>& columns)
{
    // Cleared before the model gets the columns: the reset this causes runs applyColumns(), which
    // passes over columns already marked as done.
    m_widthDone.clear();
    m_model->setColumns(columns);
    followCursor();
}

void DbGrid::addColumn(const DbGridColumn& column)
{
    // The first column added to an empty list ends the automatic columns, so from then on the grid
    // shows only the listed ones. Each call goes through setColumns() and so applies the widths of
    // all columns anew.
    QList<DbGridColumn> list = m_model->columns();
    list << column;
    setColumns(list);
}

void DbGrid::addColumn(const QString& fieldName, int width, const QString& title)
{
    addColumn(DbGridColumn(fieldName, width, title));
}

void DbGrid::setOptions(Options options)
{
    m_options = options;
    applyOptions();
}

void DbGrid::setOption(Option option, bool on)
{
    setOptions(on ? m_options | option : m_options & ~Options(option));
}

void DbGrid::applyOptions()
{
    horizontalHeader()->setVisible(m_options.testFlag(TitleRow));
    verticalHeader()->setVisible(m_options.testFlag(RowIndicator));
    m_model->setEditable(m_options.testFlag(Editing));
    // With Editing off there are no triggers at all, so AlwaysShowEditor has an effect only
    // together with Editing.
    EditTriggers triggers = NoEditTriggers;
    if (m_options.testFlag(Editing)) {
        triggers = DoubleClicked | EditKeyPressed | AnyKeyPressed;
        if (m_options.testFlag(AlwaysShowEditor))
            triggers |= CurrentChanged;
    }
    setEditTriggers(triggers);
    if (m_options.testFlag(MultiSelect)) {
        setSelectionMode(ExtendedSelection);
        setSelectionBehavior(SelectRows);
    } else {
        setSelectionMode(SingleSelection);
        setSelectionBehavior(SelectItems);
    }
    setTabKeyNavigation(m_options.testFlag(TabMovesCells));
    horizontalHeader()->setSectionResizeMode(m_options.testFlag(ColumnResize) ? QHeaderView::Interactive
                                                                               : QHeaderView::Fixed);
    setShowGrid(m_options.testFlag(GridLines));
}

// Widths given by the window are applied once; a width taken from the field
// waits until the field is known (the dataset open). A reopened dataset keeps
// what the user resized.
void DbGrid::applyColumns()
{
    const int count = m_model->columnCount();
    // A different number of columns makes the old marks meaningless, so every width is worked out
    // again.
    if (m_widthDone.size() != count)
        m_widthDone = QList<bool>(count, false);
    const QFontMetrics metrics = fontMetrics();
    for (int c = 0; c < count; ++c) {
        const DbGridColumn column = m_model->column(c);
        setColumnHidden(c, !column.visible);
        if (m_widthDone[c])
            continue;
        if (column.width > 0) {
            setColumnWidth(c, column.width);
            m_widthDone[c] = true;
        } else if (const dbkit::Field* f = m_model->field(c)) {
            // With digits 7 pixels wide, a display width of 10 gives 7 * 10 + 8 = 78; a title 60
            // pixels long gives 72, so the column gets 78. A display width of 100 would give 708
            // and is cut to 320.
            const int data = metrics.horizontalAdvance(QLatin1Char('0')) * f->displayWidth() + 8;
            const int title = metrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + 12;
            setColumnWidth(c, qMin(qMax(data, title), MaxDefaultWidth));
            m_widthDone[c] = true;
        }
    }
}

// The dataset moved (or its rows changed): the grid's current row follows.
void DbGrid::followCursor()
{
    if (m_following)
        return;
    dbkit::Dataset* ds = dataset();
    if (ds && ds->walking())
        return;  // the data source says where the walk ended
    const int row = ds && ds->active() ? ds->currentRow() : -1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    int column = current.isValid() ? current.column() : 0;
    while (column < m_model->columnCount() - 1 && isColumnHidden(column))
        ++column;
    const QModelIndex target = m_model->index(row, column);
    if (!target.isValid())
        return;
    m_following = true;
    // A cell the grid moved to by itself is not one the librarian chose.
    if (!m_userActing)
        m_cellChosen = false;
    // The rows a user selected stay selected while the cursor moves.
    const QItemSelectionModel::SelectionFlags flags = m_options.testFlag(MultiSelect)
        ? QItemSelectionModel::NoUpdate
        : QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(target, flags);
    scrollTo(target);
    m_following = false;
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class writes an open editor of the previous cell first, while
    // the dataset still stands on that row.
    QTableView::currentChanged(current, previous);
    // Only a move that starts in the view goes on to the dataset, not one made by followCursor()
    // or by rows being inserted or removed during a replay.
    if (m_following || m_model->replaying() || !current.isValid())
        return;
    moveCursorTo(current.row());
    // The base class could not open the editor before the dataset arrived.
    if (m_options.testFlag(AlwaysShowEditor) && state() != EditingState && currentIndex().isValid())
        edit(currentIndex(), CurrentChanged, nullptr);
}

void DbGrid::moveCursorTo(int row)
{
    dbkit::Dataset* ds = dataset();
    if (!ds || !ds->active() || row == ds->currentRow())
        return;
    guarded([&] {
        int target = row;
        // A new row nobody has typed into is dropped instead of posted. Its going shifts the rows
        // below: with the new row at 3 and a click on 5, the wanted record is at 4 after cancel(),
        // while a click on 2 stays 2. The position is therefore read before cancel().
        if (m_options.testFlag(CancelOnExit) && ds->state() == dbkit::DatasetState::Insert && !ds->modified()) {
            const int inserted = ds->currentRow();
            ds->cancel();
            if (target > inserted)
                --target;
        }
        // Moving posts the row left; when posting fails the cursor stays.
        ds->setCurrentRow(target);
    });
    // This is needed after a failure too: the view has already moved and has to return to the row
    // where the dataset stayed.
    followCursor();
}

bool DbGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger != NoEditTriggers && index.isValid()) {
        dbkit::Dataset* ds = dataset();
        if (!ds || !ds->active() || !m_source || index.row() != ds->currentRow())
            return false;
        if (!ds->editing() && !m_source->autoEdit())
            return false;
        // Entering a page or a window, or the cursor moved by another
        // control, opens no editor and lets no stray key start one: the
        // librarian starts an edit (F2, a double-click, typing in a cell
        // they chose, or in a row already being edited).
        if (trigger == CurrentChanged && !m_userActing)
            return false;
        if (trigger == AnyKeyPressed && !m_cellChosen && !ds->editing())
            return false;
        // An editor shown by itself must not take the focus from another
        // control when the cursor moves.
        if (trigger == CurrentChanged && !hasFocus() && !isAncestorOf(QApplication::focusWidget()))
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void DbGrid::editorEdited(QWidget* editor)
{
    dbkit::Dataset* ds = dataset();
    if (!ds || !m_source)
        return;
    // Opening an editor does not start an edit; the first change in it does. If the source refuses
    // or guarded() stops an error, editing stays false and the editor's text is put back.
    bool editing = ds->editing();
    if (!editing)
        guarded([&] { editing = m_source->edit(); });
    if (!editing)
        m_delegate->revert(editor);
}

void DbGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // Esc in the editor: an edit that has changed nothing yet ends with it.
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        // A row with changes already made stays in editing. A further Esc, pressed with no editor
        // open, reaches keyPressEvent() and cancels the whole row.
        dbkit::Dataset* ds = dataset();
        if (ds && ds->editing() && !ds->modified()) {
            guarded([ds] { ds->cancel(); });
            // A cancelled insertion takes its row away: the highlight goes
            // where the row marker now is.
            followCursor();
        }
    }
}

void DbGrid::commitOpenEditor()
{
    // Writes the cell's text when the source collects pending input; the editor itself is not
    // closed here.
    if (QWidget* editor = m_delegate->openEditor())
        commitData(editor);
}

bool DbGrid::canChange() const
{
    // True also means that the dataset exists and is open; the Insert, Delete and Down branches of
    // keyPressEvent() rely on that and use the pointer without a check of their own.
    const dbkit::Dataset* ds = dataset();
    return m_options.testFlag(Editing) && ds && ds->active() && ds->canModify();
}

bool DbGrid::canAddRows() const
{
    return canChange() && !m_options.testFlag(EditRowsOnly);
}

bool DbGrid::atLastRow() const
{
    const dbkit::Dataset* ds = dataset();
    // The last row read is the last record only when the end has been fetched: with 100 rows read
    // of 1000, row 99 does not count, and Down moves on instead of appending. In an empty dataset
    // whose current row is -1 the comparison holds as well (0 - 1), so Down adds the first row.
    return ds && ds->active() && ds->endFetched() && ds->currentRow() == ds->fetchedRowCount() - 1;
}

void DbGrid::deleteRow()
{
    // The caller makes sure that there is a dataset with a current row that may be changed, and
    // wraps the call in guarded(), since remove() runs here without it.
    dbkit::Dataset* ds = dataset();
    if (m_options.testFlag(ConfirmDelete)
        && !Dialogs::instance().confirm(window(), QStringLiteral("Подтверждение"), QStringLiteral("Удалить запись?")))
        return;
    ds->remove();
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    dbkit::Dataset* ds = dataset();
    // Up or Down in a cell being edited writes the cell first, as Enter and
    // then the arrow would: the editor never carries typing into the next row.
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && modifiers == Qt::NoModifier && state() == EditingState) {
        if (QWidget* editor = m_delegate->openEditor()) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    UserActing acting(this);
    bool handled = true;
    if (key == Qt::Key_Insert && modifiers == Qt::NoModifier && canAddRows()) {
        guarded([ds] { ds->insert(); });
    } else if (key == Qt::Key_Delete && modifiers == Qt::ControlModifier && canChange() && ds->currentRow() >= 0) {
        guarded([this] { deleteRow(); });
    } else if (key == Qt::Key_Down && modifiers == Qt::NoModifier && canAddRows() && atLastRow()) {
        // An appended row nobody has typed into is not followed by another.
        if (!(ds->state() == dbkit::DatasetState::Insert && !ds->modified()))
            guarded([ds] { ds->append(); });
    } else if (key == Qt::Key_Escape && state() != EditingState && ds && ds->editing()) {
        guarded([ds] { ds->cancel(); });
    } else if ((key == Qt::Key_Home || key == Qt::Key_End) && modifiers == Qt::ControlModifier && state() != EditingState
               && ds && ds->active()) {
        // The first and the last record of the dataset, not of the rows read so
        // far; moving posts the row left, as any move does.
        guarded([ds, key] { key == Qt::Key_Home ? ds->first() : ds->last(); });
        followCursor();
    } else {
        handled = false;
    }
    if (handled) {
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    if (currentIndex() != before)
        m_cellChosen = true;
}

void DbGrid::mousePressEvent(QMouseEvent* event)
{
    UserActing acting(this);
    if (indexAt(event->position().toPoint()).isValid())
        m_cellChosen = true;
    QTableView::mousePressEvent(event);
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    UserActing acting(this);
    QTableView::mouseDoubleClickEvent(event);
}

void DbGrid::showEvent(QShowEvent* event)
{
    m_cellChosen = false;
    QTableView::showEvent(event);
}

void DbGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // Sent after the base class has dealt with the release, so a receiver sees the selection as it
    // stands then. The position is relative to the viewport.
    emit mouseReleased(event->button(), event->modifiers(), event->position().toPoint());
}

// Typing into a grid that may not edit does nothing (no jump to a row that
// starts with the letter).
void DbGrid::keyboardSearch(const QString&) {}

void DbGrid::editFirstCell()
{
    dbkit::Dataset* ds = dataset();
    if (!ds || !ds->active() || ds->currentRow() < 0)
        return;
    setFocus(Qt::OtherFocusReason);
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const QModelIndex index = m_model->index(ds->currentRow(), column);
        // The model's flags take in the grid's Editing option, a read-only column and a field that
        // cannot be modified. If no cell passes, the grid just keeps the focus.
        if (isColumnHidden(column) || !(m_model->flags(index) & Qt::ItemIsEditable))
            continue;
        // The cell becomes current before it is edited, so that the editor belongs to the current
        // index.
        setCurrentIndex(index);
        // Calls the base class directly and so passes by the checks of edit() above, autoEdit
        // among them. AllEditTriggers makes it open the editor whatever triggers are set; the
        // first change still has to get through editorEdited().
        QTableView::edit(index, AllEditTriggers, nullptr);
        return;
    }
}

QList<int> DbGrid::selectedRows() const
{
    QList<int> rows;
    if (m_options.testFlag(MultiSelect)) {
        // The selection model lists rows in no promised order, hence the sort. With nothing
        // selected the list is empty; the current row does not stand in for it, as it does without
        // MultiSelect.
        for (const QModelIndex& index : selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
    } else if (currentIndex().isValid()) {
        rows << currentIndex().row();
    }
    return rows;
}

void DbGrid::clearSelectedRows()
{
    // Without MultiSelect the selection is just the current cell's highlight, so it is left alone.
    if (m_options.testFlag(MultiSelect))
        selectionModel()->clearSelection();
}

} // namespace uikit
