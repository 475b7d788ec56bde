/*
 * Takes a row from browsing into an edit or insert, writes it, and returns to browsing. Starting
 * an edit fills a buffer and the old values; post() writes the buffer and puts the result into the
 * cache, while cancel() drops it. A deletion goes straight to the database and then leaves the
 * cache. When either write finds the row changed elsewhere, refuseStale() ends the edit, shows the
 * row as it stands and throws.
 */
#include "dbkit/Dataset.h"
#include "dbkit/DatasetInternal.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Transaction.h"
#include "dbkit/WalkScope.h"

namespace dbkit {

namespace impl = datasetimpl;

// -------------------------------------------------------------- editing

void Dataset::checkBrowseMode()
{
    if (editing())
        post();
}

void Dataset::edit()
{
    checkActiveState();
    if (editing())
        return;
    checkCanModify();
    // With no row to edit, the call becomes an insert, which also sets the state and fires the
    // insert events.
    if (!ensureRow(0)) {
        insert();
        return;
    }
    fire(beforeEdit, *this);
    m_oldValues = m_cache.visible(m_current);
    m_buffer = m_oldValues;
    m_modified = false;
    m_state = State::Edit;
    emit stateChanged();
    fire(afterEdit, *this);
}

void Dataset::insert() { beginInsert(false); }
void Dataset::append() { beginInsert(true); }

void Dataset::beginInsert(bool atEnd)
{
    checkActiveState();
    // Pending edits here and in the details are posted first; if one of them throws, no row has
    // been added yet.
    checkBrowseMode();
    checkDetails();
    checkCanModify();
    fire(beforeInsert, *this);
    if (atEnd)
        fetchAll();
    // An append needs every row read first, or the count would not be the end. An insert takes the
    // current row's place, or 0 when there is none (-1).
    const int pos = atEnd ? m_cache.visibleCount() : qMax(m_current, 0);
    announceWalkFetched();  // told before the rows change again
    m_cache.insertVisible(pos, int(m_columns.size()));
    const RowValues fresh(m_columns.size());
    // Kept so that cancel() can go back to the row left behind.
    m_insertFrom = m_current;
    m_current = pos;
    m_buffer = fresh;
    m_oldValues = fresh;
    m_state = State::Insert;
    m_bof = m_eof = false;
    emit rowInserted(pos);
    emit stateChanged();
    emit currentRowChanged(pos);
    initNewRow();
    // Cleared after initNewRow(), so values set there don't count as changes.
    m_modified = false;
    fire(afterInsert, *this);
}

void Dataset::checkRequired() const
{
    for (const Field* f : m_fieldOrder) {
        if (f->isLookup() || f->m_column < 0 || !f->required() || f->readOnly())
            continue;
        if (impl::isNull(m_buffer[f->m_column]))
            throw Error(requiredFieldMessage(*f));
    }
}

void Dataset::post()
{
    checkActiveState();
    if (!editing())
        return;
    // Handlers run before the check and the copy, so values they put into the buffer are checked
    // and written too.
    emit aboutToPost();
    fire(beforePost, *this);
    checkRequired();
    // The write gets a copy: if it fails for a reason other than a stale row, the edit stays open
    // with its buffer untouched.
    RowValues values = m_buffer;
    try {
        if (m_state == State::Insert)
            applyInsert(values);
        else
            applyModify(m_oldValues, values);
    } catch (const RowChangedElsewhere& changed) {
        refuseStale(changed);
    }
    m_cache.setVisible(m_current, values);
    m_buffer.clear();
    m_oldValues.clear();
    m_modified = false;
    m_state = State::Browse;
    emit rowChanged(m_current);
    emit stateChanged();
    if (Transaction* tr = transaction())
        tr->writeCompleted();
    fire(afterPost, *this);
}

// The row changed under this workstation's feet: drop the edit, show the
// row as it stands now (or no more), and refuse. A row the check locked is
// released by ending the write.
void Dataset::refuseStale(const RowChangedElsewhere& changed)
{
    // remove() also comes here while browsing, when there is no state change to announce.
    const bool wasEditing = editing();
    m_buffer.clear();
    m_oldValues.clear();
    m_modified = false;
    m_state = State::Browse;
    const int pos = m_current;
    if (changed.gone) {
        announceWalkFetched();
        m_cache.removeVisible(pos);
        emit rowRemoved(pos);
        // Behind a gap nothing follows the end's last row.
        if (!m_cache.hasGap())
            ensureRow(pos);
        const int count = m_cache.visibleCount();
        m_current = count == 0 ? -1 : qMin(pos, count - 1);
        m_bof = m_current <= 0;
        m_eof = count == 0;
        if (wasEditing)
            emit stateChanged();
        emit currentRowChanged(m_current);
    } else {
        m_cache.setVisible(pos, changed.current);
        emit rowChanged(pos);
        if (wasEditing)
            emit stateChanged();
    }
    if (Transaction* tr = transaction()) {
        // A failure to end the write is swallowed, so the caller gets the refusal below instead.
        try {
            tr->writeCompleted();
        } catch (...) {
        }
    }
    throw Error(changed.message);
}

void Dataset::cancel()
{
    checkActiveState();
    if (!editing())
        return;
    fire(beforeCancel, *this);
    const bool inserting = m_state == State::Insert;
    m_buffer.clear();
    m_oldValues.clear();
    m_modified = false;
    m_state = State::Browse;
    if (inserting) {
        const int pos = m_current;
        announceWalkFetched();
        m_cache.removeVisible(pos);
        emit rowRemoved(pos);
        const int count = m_cache.visibleCount();
        // An append begun on row 2 of 5 sits at 5 and goes back to 2. An insert into an empty set
        // has -1 here and ends at -1 again.
        int back = m_insertFrom;
        if (back < 0 || back >= count)
            back = count == 0 ? -1 : qMin(pos, count - 1);
        m_current = back;
        m_bof = m_current <= 0;
        m_eof = count == 0;
        emit stateChanged();
        emit currentRowChanged(m_current);
    } else {
        emit rowChanged(m_current);
        emit stateChanged();
    }
    fire(afterCancel, *this);
}

void Dataset::remove()
{
    checkActiveState();
    // A new row was never written, so dropping it is enough.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (!ensureRow(0) || m_current < 0)
        throw Error(QStringLiteral("Невозможно выполнить операцию над пустым набором данных"));
    checkCanModify();
    checkDetails();
    fire(beforeDelete, *this);
    const int pos = m_current;
    auto undoPreparation = [this] {
        // The row stays; whoever prepared the deletion may undo that now.
        if (deleteError) {
            try {
                deleteError(*this);
            } catch (...) {
            }
        }
    };
    try {
        // During an edit the row is identified by the values it was read with, not by the changed
        // buffer.
        applyDelete(m_state == State::Edit ? m_oldValues : m_cache.visible(pos));
    } catch (const RowChangedElsewhere& changed) {
        undoPreparation();
        refuseStale(changed);
    } catch (...) {
        undoPreparation();
        throw;
    }
    if (m_state == State::Edit) {
        m_buffer.clear();
        m_oldValues.clear();
        m_modified = false;
        m_state = State::Browse;
        emit stateChanged();
    }
    announceWalkFetched();
    m_cache.removeVisible(pos);
    emit rowRemoved(pos);
    if (Transaction* tr = transaction())
        tr->writeCompleted();
    // Reads the row that moves up into the freed place, if there is one. Deleting row 4 of 5 with
    // nothing more to read leaves 4 rows, and the current row becomes 3.
    if (!m_cache.hasGap())
        ensureRow(pos);
    m_current = m_cache.visibleCount() == 0 ? -1 : qMin(pos, m_cache.visibleCount() - 1);
    m_bof = m_current <= 0;
    m_eof = m_cache.visibleCount() == 0;
    emit currentRowChanged(m_current);
    fire(afterDelete, *this);
}

void Dataset::copyReturned(const sqlexec::Result& result, RowValues& values) const
{
    const QList<QVariant>& row = result.row();
    for (int i = 0; i < result.columns().size(); ++i) {
        // Returned columns are matched by name; those without a column here are skipped, and
        // values not returned stay as they were.
        const int c = columnIndex(result.columns()[i].name);
        if (c >= 0)
            values[c] = row[i];
    }
}

} // namespace dbkit
