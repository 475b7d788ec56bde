/*
 * Generates the SELECT, INSERT, UPDATE and DELETE statements of a dataset over one table from its
 * metadata, and keeps a detail's rows in step with its master. Opening goes through openCursor():
 * composeSelect() loads the metadata and builds the text, and selected() records the key, order
 * and condition of the rows read. masterChanged() compares against that record to skip needless
 * reads, and keyedOrder() builds on it. The write methods use the column list and primary key
 * loaded at opening, so they count on it having happened; updates and deletes also check the row's
 * old values.
 */
#include "dbkit/Table.h"

#include "dbkit/DataSource.h"
#include "dbkit/DetailGroup.h"
#include "dbkit/Error.h"
#include "dbkit/Metadata.h"
#include "dbkit/Refusal.h"
#include "dbkit/SqlExec.h"

namespace dbkit {

Table::Table(QObject* parent) : Dataset(parent) {}

Table::~Table()
{
    if (m_group)
        m_group->remove(this);
    // QObject's destructor would drop these connections too, but only after Table's members are
    // gone; until then a signal could still reach masterChanged().
    for (const auto& c : std::as_const(m_masterConnections))
        disconnect(c);
    if (m_masterDataset)
        m_masterDataset->removeDetail(this);
}

void Table::setTableName(const QString& name)
{
    checkInactive("сменить таблицу");
    m_tableName = name;
    m_metaTable.clear();
    m_metaColumns.clear();
    m_primaryKey.clear();
}

void Table::setOrderFields(const QStringList& fields)
{
    checkInactive("сменить порядок строк");
    m_orderFields = fields;
}

void Table::setMasterSource(DataSource* source)
{
    checkInactive("сменить главный источник");
    m_masterSource = source;
    connectMaster();
}

void Table::setMasterFields(const QStringList& fields)
{
    checkInactive("сменить поля связи");
    m_masterFields = fields;
}

void Table::setDetailFields(const QStringList& fields)
{
    checkInactive("сменить поля связи");
    m_detailFields = fields;
}

void Table::connectMaster()
{
    // Runs again whenever the source gets another dataset, so the old connections and the old
    // master's registration go first; left in place, one change would call masterChanged() twice.
    for (const auto& c : std::as_const(m_masterConnections))
        disconnect(c);
    m_masterConnections.clear();
    if (m_masterDataset)
        m_masterDataset->removeDetail(this);
    m_masterDataset = m_masterSource ? m_masterSource->dataset() : nullptr;
    if (!m_masterSource)
        return;
    if (m_masterDataset)
        m_masterDataset->addDetail(this);
    m_masterConnections << connect(m_masterSource, &DataSource::dataChanged, this, &Table::masterChanged)
                        << connect(m_masterSource, &DataSource::datasetChanged, this, [this] {
                               connectMaster();
                               masterChanged();
                           });
}

QString Table::quotedTable() const
{
    return metadata::quotedName(m_metaTable);
}

// The pointer leads into m_metaColumns and holds only until that list is replaced or cleared.
// Matching ignores case; composeSelect() then builds its SQL from the stored spelling in the
// column found.
const Table::Column* Table::column(const QString& name) const
{
    for (const Column& c : m_metaColumns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void Table::readMetadata()
{
    if (!m_metaTable.isEmpty())
        return;
    const QString name = metadata::storedName(m_tableName);
    if (name.isEmpty())
        throw Error(QStringLiteral("Не задано имя таблицы"));

    const metadata::TableInfo info = metadata::table(database(), name);
    const QList<Column>& found = info.columns;
    if (found.isEmpty())
        throw Error(QStringLiteral("Таблица '%1' не найдена").arg(m_tableName));
    const QStringList primary = info.primaryKey;

    // Set only after both checks have passed, so a failed lookup leaves m_metaTable empty and the
    // next call tries again.
    m_metaTable = name;
    m_metaColumns = found;
    m_primaryKey = primary;
}

QVariantList Table::masterKey() const
{
    QVariantList key;
    Dataset* master = m_masterDataset;
    for (const QString& name : m_masterFields) {
        // A closed or absent master, or a field it lacks, gives an invalid value. It is bound as
        // null, and "= NULL" matches no row in SQL, so the detail then opens empty.
        const Field* f = master && master->active() ? master->findField(name) : nullptr;
        key << (f ? f->value() : QVariant());
    }
    return key;
}

Table::Select Table::composeSelect()
{
    readMetadata();
    if (m_masterSource && m_masterDataset != m_masterSource->dataset())
        connectMaster();
    Select select;
    QStringList names;
    for (const Column& c : std::as_const(m_metaColumns))
        names << metadata::quotedName(c.name);
    select.sql = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                 + quotedTable();
    select.linked = m_masterSource && !m_detailFields.isEmpty();
    if (select.linked) {
        // The marks are counted by the detail fields and the values by the master fields, so
        // unequal lists would leave a mark without a value or a value without a mark.
        if (m_detailFields.size() != m_masterFields.size())
            throw Error(QStringLiteral("Число полей связи таблицы '%1' не совпадает").arg(m_tableName));
        QStringList conditions;
        for (const QString& d : m_detailFields) {
            const Column* c = column(d);
            if (!c)
                throw Error(QStringLiteral("Поле '%1' не найдено").arg(d));
            conditions << metadata::quotedName(c->name) + QStringLiteral(" = ?");
        }
        select.condition = conditions.join(QStringLiteral(" AND "));
        select.sql += QStringLiteral(" WHERE ") + select.condition;
        select.bound = masterKey();
    }
    auto addOrder = [&](const QString& name) {
        const Column* c = column(name);
        if (!c)
            throw Error(QStringLiteral("Поле '%1' не найдено").arg(name));
        // A repeated column adds nothing to the order. With detail field ORDER_ID and primary key
        // (ORDER_ID, LINE_NO) the default order is ORDER_ID, LINE_NO, with ORDER_ID listed once.
        if (!select.order.contains(metadata::quotedName(c->name)))
            select.order << metadata::quotedName(c->name);
    };
    if (!m_orderFields.isEmpty()) {
        for (const QString& name : m_orderFields)
            addOrder(name);
    } else {
        if (select.linked)
            for (const QString& name : m_detailFields)
                addOrder(name);
        for (const QString& name : std::as_const(m_primaryKey))
            addOrder(name);
    }
    if (!select.order.isEmpty())
        select.sql += QStringLiteral(" ORDER BY ") + select.order.join(QStringLiteral(", "));
    return select;
}

void Table::selected(const Select& select)
{
    m_openedKey = select.bound;
    m_openedKeyValid = select.linked;
    m_openedOrder = select.order;
    m_openedCondition = select.linked ? select.condition : QString();
}

std::unique_ptr<sqlexec::Result> Table::openCursor()
{
    const Select select = composeSelect();
    std::unique_ptr<sqlexec::Result> result;
    if (m_group) {
        // The rows of a move, or of details opened together, come with the
        // other details' rows; read again on its own (a refresh), whatever
        // the group read for it before is stale.
        if (select.linked && (m_following || !active()))
            result = m_group->rowsFor(this, select.bound);
        else
            m_group->forget();
    }
    if (!result) {
        const fb::LazyBlobs lazy;
        result = sqlexec::run(database(), select.sql, select.bound);
    }
    // Recorded only after the run, so a select that throws leaves the description of the
    // previously read rows as it was.
    selected(select);
    return result;
}

std::optional<KeyedOrder> Table::keyedOrder()
{
    if (m_primaryKey.isEmpty() || m_openedOrder.isEmpty())
        return std::nullopt;
    KeyedOrder keyed;
    QStringList names;
    for (const Column& c : std::as_const(m_metaColumns))
        names << metadata::quotedName(c.name);
    keyed.select = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quotedTable();
    keyed.condition = m_openedCondition;
    if (!keyed.condition.isEmpty())
        keyed.values = m_openedKey;
    for (const QString& item : std::as_const(m_openedOrder)) {
        // The order items are kept quoted, while columnIndex() is given the plain name: the outer
        // quotes are cut and doubled ones halved, so "A""B" gives A"B.
        const int column = columnIndex(item.mid(1, item.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")));
        if (column < 0)
            return std::nullopt;
        keyed.order << KeyedOrder::Item{item, column, false};
    }
    // Stays true only if each primary key column is among the order items, which makes the order
    // unique. Ordered by NAME with key ID it turns false; the default order, which ends with the
    // key, keeps it true.
    keyed.total = true;
    for (const QString& k : std::as_const(m_primaryKey)) {
        const int column = columnIndex(k);
        if (column < 0)
            return std::nullopt;
        keyed.keyColumns << column;
        keyed.total = keyed.total && m_openedOrder.contains(metadata::quotedName(k));
    }
    return keyed;
}

void Table::masterChanged()
{
    if (!active() || !m_masterSource || m_detailFields.isEmpty())
        return;
    if (m_masterDataset && !m_masterDataset->detailFollows(this))
        return;
    const QVariantList key = masterKey();
    if (m_openedKeyValid && key == m_openedKey)
        return;
    try {
        // Pending changes belong to the old master's row and must be written before requery()
        // replaces the rows. If post() throws, the requery is skipped and the handler below closes
        // the table.
        if (editing())
            post();
        m_following = true;
        // The destructor clears the flag even when requery() throws; left set, a later plain
        // refresh would ask the group for rows instead of reading afresh.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_following};
        requery();
    } catch (...) {
        // A signal handler cannot pass the error on; showing rows of another
        // master would be worse than showing none.
        try {
            close();
        } catch (...) {
        }
    }
}

void Table::initNewRow()
{
    if (!m_masterSource || m_detailFields.isEmpty())
        return;
    const QVariantList key = masterKey();
    // Detail field i takes master field i, the same pairing as in the select, so the new row meets
    // the condition its siblings were read by.
    for (int i = 0; i < m_detailFields.size() && i < key.size(); ++i)
        setInitialValue(field(m_detailFields[i]), key[i]);
}

void Table::mergeReturned(sqlexec::Result& result, RowValues& values) const
{
    if (result.next())
        copyReturned(result, values);
}

// Appends its values to `bound`, so the caller must have put the SET values there first: marks are
// filled by position. For SET QTY = ? with 5 and key 7, `bound` grows from [5] to [5, 7]. The key
// comes from the old values, so a row whose key is being changed is still found.
QString Table::whereOldValues(const RowValues& oldValues, QList<QVariant>& bound) const
{
    QStringList conditions;
    if (!m_primaryKey.isEmpty()) {
        for (const QString& k : m_primaryKey) {
            conditions << metadata::quotedName(k) + QStringLiteral(" = ?");
            bound << oldValues.value(columnIndex(k));
        }
        return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    // No key: the row is known only by its values. BLOBs cannot be compared,
    // and ROWS 1 keeps an identical twin row alive.
    for (const Column& c : m_metaColumns) {
        if (c.blob)
            continue;
        // A plain = yields unknown for null, so a row with a null column would not be found; IS
        // NOT DISTINCT FROM treats two nulls as equal.
        conditions << metadata::quotedName(c.name) + QStringLiteral(" IS NOT DISTINCT FROM ?");
        bound << oldValues.value(columnIndex(c.name));
    }
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ROWS 1");
}

void Table::applyInsert(RowValues& values)
{
    QStringList columns, marks, all;
    QList<QVariant> bound;
    for (const Column& c : std::as_const(m_metaColumns)) {
        all << metadata::quotedName(c.name);
        const QVariant v = values.value(columnIndex(c.name));
        // Null columns are left out, so the server's defaults and triggers apply.
        if (c.computed || !v.isValid() || v.isNull())
            continue;
        columns << metadata::quotedName(c.name);
        marks << QStringLiteral("?");
        bound << v;
    }
    QString sql = QStringLiteral("INSERT INTO ") + quotedTable();
    if (columns.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
               + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Returns the whole row, computed columns included, so a key or default filled in by the
    // server reaches `values`.
    sql += QStringLiteral(" RETURNING ") + all.join(QStringLiteral(", "));
    const fb::LazyBlobs lazy;
    const auto result = sqlexec::run(database(), sql, bound);
    mergeReturned(*result, values);
}

void Table::applyModify(const RowValues& oldValues, RowValues& values)
{
    QStringList assignments;
    QList<QVariant> bound;
    bool writesBlob = false;
    for (const Column& c : std::as_const(m_metaColumns)) {
        const int i = columnIndex(c.name);
        // Only changed columns are written. Unlike in the insert, a value changed to null is kept
        // and bound, since null is then the new content.
        if (c.computed || oldValues.value(i) == values.value(i))
            continue;
        assignments << metadata::quotedName(c.name) + QStringLiteral(" = ?");
        bound << values.value(i);
        writesBlob = writesBlob || c.blob;
    }
    if (assignments.isEmpty())
        return;
    const QString update = QStringLiteral("UPDATE ") + quotedTable() + QStringLiteral(" SET ")
                           + assignments.join(QStringLiteral(", "));
    const fb::LazyBlobs lazy;
    if (!m_primaryKey.isEmpty() && !writesBlob) {
        // One statement does the write, the check that nobody changed the
        // row since it was read (its key and every old value in the
        // condition) and the refresh (RETURNING): one request across the
        // network instead of a locked select, the update and a select
        // again. Blobs stay as they were read; they are not sent back.
        QStringList conditions, returned;
        // A copy: `bound` must keep just the SET values, because the fallback below lets
        // whereOldValues() append to it.
        QList<QVariant> checked = bound;
        for (const QString& k : std::as_const(m_primaryKey)) {
            conditions << metadata::quotedName(k) + QStringLiteral(" = ?");
            checked << oldValues.value(columnIndex(k));
        }
        for (const Column& c : std::as_const(m_metaColumns)) {
            if (c.blob)
                continue;
            returned << metadata::quotedName(c.name);
            // Computed columns are refreshed but not compared, since they only follow from other
            // data; key columns are already in the condition.
            if (c.computed || m_primaryKey.contains(c.name))
                continue;
            conditions << metadata::quotedName(c.name) + QStringLiteral(" IS NOT DISTINCT FROM ?");
            checked << oldValues.value(columnIndex(c.name));
        }
        const auto result = sqlexec::run(database(), update + QStringLiteral(" WHERE ")
                                                         + conditions.join(QStringLiteral(" AND "))
                                                         + QStringLiteral(" RETURNING ")
                                                         + returned.join(QStringLiteral(", ")),
                                         checked);
        // With no row matched the server still answers one row, of nulls:
        // a real row's key is never null.
        bool matched = result->next();
        for (int i = 0; matched && i < result->columns().size(); ++i)
            if (m_primaryKey.contains(result->columns()[i].name) && (!result->row()[i].isValid() || result->row()[i].isNull()))
                matched = false;
        if (matched) {
            copyReturned(*result, values);
            return;
        }
        // Nothing matched: the row went, another workstation changed it, or
        // a value reads back other than the server compares it. The locked
        // comparison below tells them apart.
    }
    // A blob written over must be compared with what another workstation
    // may have put there, and the server compares no blob in a condition:
    // the row is locked and compared whole first.
    checkUnchanged(oldValues);
    // run() takes the values by reference, so it sees what whereOldValues() appends whichever
    // argument is evaluated first. For a keyless table checkUnchanged() did nothing and this
    // condition is the check: zero rows means no row matched the old values.
    if (sqlexec::run(database(), update + whereOldValues(oldValues, bound), bound)->rowsAffected() == 0)
        throw RowChangedElsewhere{{}, true, kChangedElsewhere};
    // Reads by the key in the new values, as the update may have changed it. A keyless row is not
    // read again and keeps the values as posted.
    refreshByKey(values);
}

void Table::applyDelete(const RowValues& oldValues)
{
    QList<QVariant> bound;
    checkUnchanged(oldValues);
    const QString sql = QStringLiteral("DELETE FROM ") + quotedTable() + whereOldValues(oldValues, bound);
    // A keyless row that is not found may have been changed or deleted, which cannot be told apart
    // here, so it gets the changed text. A keyed row is searched by key alone, so it is reported
    // as deleted.
    if (sqlexec::run(database(), sql, bound)->rowsAffected() == 0)
        throw RowChangedElsewhere{{}, true, m_primaryKey.isEmpty() ? kChangedElsewhere : kDeletedElsewhere};
}

// Another workstation may have changed or deleted the row since it was read;
// a write by key alone would overwrite its change unseen. The row is locked
// first, so nobody changes it between the comparison and the write. A
// keyless row is written by all its old values, which is the check itself.
void Table::checkUnchanged(const RowValues& oldValues)
{
    if (m_primaryKey.isEmpty())
        return;
    QStringList names, conditions;
    QList<QVariant> bound;
    for (const Column& c : std::as_const(m_metaColumns))
        names << metadata::quotedName(c.name);
    for (const QString& k : std::as_const(m_primaryKey)) {
        conditions << metadata::quotedName(k) + QStringLiteral(" = ?");
        bound << oldValues.value(columnIndex(k));
    }
    const fb::LazyBlobs lazy;
    // WITH LOCK sends this select to the write transaction (see SqlExec.h), where the write that
    // follows also runs, so the lock is still held by then.
    const auto result = sqlexec::run(database(),
                 QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                     + quotedTable() + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "))
                     + QStringLiteral(" WITH LOCK"),
                 bound);
    if (!result->next())
        throw RowChangedElsewhere{{}, true, kDeletedElsewhere};
    // Starts from the old values so that fields with no column in the result keep theirs; the loop
    // puts the server's values over the rest.
    RowValues current = oldValues;
    bool same = true;
    for (int i = 0; i < result->columns().size(); ++i) {
        const int c = columnIndex(result->columns()[i].name);
        if (c < 0)
            continue;
        const Column* meta = column(result->columns()[i].name);
        if (meta && !meta->computed && !sameContent(oldValues.value(c), result->row()[i]))
            same = false;
        current[c] = result->row()[i];
    }
    if (!same)
        throw RowChangedElsewhere{current, false, kChangedElsewhere};
}

void Table::refreshByKey(RowValues& values)
{
    if (m_primaryKey.isEmpty())
        return;
    QStringList names, conditions;
    QList<QVariant> bound;
    for (const Column& c : std::as_const(m_metaColumns))
        names << metadata::quotedName(c.name);
    for (const QString& k : std::as_const(m_primaryKey)) {
        conditions << metadata::quotedName(k) + QStringLiteral(" = ?");
        bound << values.value(columnIndex(k));
    }
    const fb::LazyBlobs lazy;
    // While a write transaction runs this select joins it (see SqlExec.h), so it sees the update
    // before it is committed. If no row comes back, `values` stay as written.
    const auto result = sqlexec::run(database(),
                 QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                     + quotedTable() + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")),
                 bound);
    mergeReturned(*result, values);
}

std::optional<QVariant> Table::storedNow(const RowValues& values, int column) const
{
    // An empty optional means the question cannot be asked: the table has no primary key or the
    // column is out of range.
    if (m_primaryKey.isEmpty() || column < 0 || column >= columnCount())
        return std::nullopt;
    QStringList conditions;
    QList<QVariant> bound;
    for (const QString& k : std::as_const(m_primaryKey)) {
        conditions << metadata::quotedName(k) + QStringLiteral(" = ?");
        bound << values.value(columnIndex(k));
    }
    const fb::LazyBlobs lazy;
    const auto result = sqlexec::run(database(),
                 QStringLiteral("SELECT ") + metadata::quotedName(columnName(column)) + QStringLiteral(" FROM ") + quotedTable()
                     + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")),
                 bound);
    // A row that is gone and a column that is null both come back as a null value, not as an empty
    // optional.
    return result->next() ? result->value(0) : QVariant();
}

} // namespace dbkit
