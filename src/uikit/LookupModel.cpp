/*
 * Feeds a drop-down view from one of two sources, told apart by whether m_find is set. In list
 * form the rows stay in the dataset; the model keeps the count it has announced and an index of
 * their keys, and follows the dataset's signals. In found form it holds the entries itself and
 * extends them by running the finder again with a larger limit. When the view wants more of a
 * list, fetchMore() only asks the dataset, and the rows enter the model through appended().
 */
#include "uikit/LookupModel.h"

#include "dbkit/Dataset.h"
#include "uikit/Application.h"

namespace uikit {

namespace {
int g_batch = 200;
}

int LookupModel::batchSize() { return g_batch; }
// At least 1: with 0 a search would ask for nothing and still count as unfinished, as 0 < 0 is
// false.
void LookupModel::setBatchSize(int rows) { g_batch = qMax(1, rows); }

LookupModel::LookupModel(QObject* parent) : QAbstractListModel(parent) {}

void LookupModel::detach()
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}

void LookupModel::showList(dbkit::Dataset* list, const QString& keyField, const QString& textField)
{
    detach();
    // Cleared before reset() below, which does nothing while a finder is set.
    m_find = nullptr;
    m_found.clear();
    m_list = list;
    m_keyName = keyField;
    m_textName = textField;
    if (list) {
        using dbkit::Dataset;
        m_connections << connect(list, &Dataset::rowsReset, this, &LookupModel::reset)
                      << connect(list, &Dataset::rowInserted, this, &LookupModel::reset)
                      << connect(list, &Dataset::rowRemoved, this, &LookupModel::reset)
                      << connect(list, &Dataset::rowsFetched, this, &LookupModel::appended)
                      << connect(list, &Dataset::rowChanged, this, &LookupModel::changed);
    }
    reset();
}

void LookupModel::showFound(const Finder& find)
{
    beginResetModel();
    m_find = find;
    m_found.clear();
    m_foundAll = true;
    if (m_find) {
        guarded([&] { m_found = m_find(g_batch); });
        // Fewer entries than asked for means the search is exhausted. A full batch, say 200 of
        // 200, leaves that open until fetchMore() asks again.
        m_foundAll = m_found.size() < g_batch;
    }
    endResetModel();
}

bool LookupModel::listReady() const
{
    return m_list && m_list->active() && m_key && m_text;
}

void LookupModel::reset()
{
    // The list's connections stay in place while found entries are shown, so its signals still
    // arrive and have to be ignored.
    if (!showsList())
        return;
    beginResetModel();
    // Fields are found again: a reopened list has new ones.
    m_key = m_list ? m_list->findField(m_keyName) : nullptr;
    m_text = m_list ? m_list->findField(m_textName) : nullptr;
    m_index.clear();
    m_rows = listReady() ? m_list->fetchedRowCount() : 0;
    for (int row = 0; row < m_rows; ++row)
        m_index.add(row, m_list->value(row, m_key));
    endResetModel();
}

void LookupModel::appended(int first, int last)
{
    if (!showsList() || !listReady())
        return;
    // New rows must continue exactly where the announced ones end: with 200 announced, first has
    // to be 200. Otherwise everything is counted afresh.
    if (first != m_rows) {
        reset();
        return;
    }
    beginInsertRows({}, first, last);
    for (int row = first; row <= last; ++row)
        m_index.add(row, m_list->value(row, m_key));
    m_rows = last + 1;
    endInsertRows();
}

void LookupModel::changed(int row)
{
    if (!showsList() || row < 0 || row >= m_rows)
        return;
    // The key may have changed too; positions are cheap to recount.
    m_index.clear();
    for (int r = 0; r < m_rows; ++r)
        m_index.add(r, m_list->value(r, m_key));
    emit dataChanged(index(row), index(row));
}

LookupEntry LookupModel::entry(int row) const
{
    if (!showsList())
        return row >= 0 && row < m_found.size() ? m_found[row] : LookupEntry{};
    if (row < 0 || row >= m_rows || !listReady())
        return {};
    return {m_list->displayText(row, m_text), m_list->value(row, m_key)};
}

int LookupModel::rowOf(const QVariant& key) const
{
    if (showsList())
        return m_index.indexOf(key);
    for (int i = 0; i < m_found.size(); ++i)
        if (LookupList::sameKey(m_found[i].key, key))
            return i;
    return -1;
}

int LookupModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so an entry has no children.
    if (parent.isValid())
        return 0;
    return showsList() ? m_rows : int(m_found.size());
}

QVariant LookupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole))
        return {};
    const LookupEntry e = entry(index.row());
    return role == Qt::UserRole ? e.key : QVariant(e.text);
}

bool LookupModel::canFetchMore(const QModelIndex& parent) const
{
    if (parent.isValid())
        return false;
    if (!showsList())
        return !m_foundAll;
    return listReady() && !m_list->allFetched();
}

void LookupModel::fetchMore(const QModelIndex& parent)
{
    // Also guarantees what follows: an open list in list form, an unfinished search in found form.
    if (!canFetchMore(parent))
        return;
    if (showsList()) {
        // The list announces the rows it read (appended()).
        guarded([&] { m_list->fetchMore(g_batch); });
        return;
    }
    QList<LookupEntry> found;
    // The limit counts from the start. With 200 entries and a batch of 200 it is 400; if 350 come
    // back, the search is exhausted and rows 200 to 349 are inserted.
    const int limit = int(m_found.size()) + g_batch;
    guarded([&] { found = m_find(limit); });
    m_foundAll = found.size() < limit;
    // Nothing new, or the finder threw and left the result empty. There is no valid range to
    // insert, and marking the search complete keeps the view from asking again and again.
    if (found.size() <= m_found.size()) {
        m_foundAll = true;
        return;
    }
    beginInsertRows({}, int(m_found.size()), int(found.size()) - 1);
    // Replaces the whole list although only the tail was announced, which holds because the finder
    // returns the earlier entries unchanged.
    m_found = found;
    endInsertRows();
}

} // namespace uikit
