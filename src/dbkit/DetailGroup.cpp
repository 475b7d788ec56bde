/*
 * Reads the rows of several detail tables with one UNION ALL statement and hands each table its
 * share. A table asks through rowsFor with the master's key; if no usable rows are held, run picks
 * the members that share the move, joins their selects, and sorts the result into one Pending per
 * member by the tag in column 0. The next askers for the same key then take their shares without a
 * statement. A null answer tells the caller to read by itself. Whether held rows still count
 * depends on m_key, m_executions and m_readAt, which are set together with m_pending after a
 * successful read.
 */
#include "dbkit/DetailGroup.h"

#include "dbkit/Error.h"
#include "dbkit/ListLookup.h"
#include "dbkit/Metadata.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Table.h"

namespace dbkit {
namespace {

// A column of another detail in a row of this one: a null of its type, so
// the joined statement's column has the type the detail's own select gives.
QString nullOf(const QString& table, const QString& column)
{
    // The column name alone goes through quotedName; the table name is inserted as given, so it
    // must already be fit for SQL text.
    return QStringLiteral("CAST(NULL AS TYPE OF COLUMN %1.%2)").arg(table, metadata::quotedName(column));
}

} // namespace

// One member's share of the joined result: its columns under their own names and its rows cut to
// those columns. If the table is destroyed, the pointer turns null and the share matches no asker.
struct DetailGroup::Pending {
    QPointer<Table> table;
    QList<fb::ColumnInfo> columns;
    std::deque<QList<QVariant>> rows;
};

DetailGroup::DetailGroup(QObject* parent) : QObject(parent) {}

// Tables can outlive the group, so their pointers back to it are cleared; a table that has moved
// to another group keeps its new one.
DetailGroup::~DetailGroup()
{
    for (const QPointer<Table>& t : std::as_const(m_tables))
        if (t && t->m_group == this)
            t->m_group = nullptr;
}

void DetailGroup::add(Table* table)
{
    if (!table || m_tables.contains(table))
        return;
    // Leaving the old group first also drops the rows that group holds, which were read for a
    // membership that no longer stands.
    if (table->m_group)
        table->m_group->remove(table);
    table->m_group = this;
    m_tables << table;
}

QList<Table*> DetailGroup::tables() const
{
    QList<Table*> list;
    for (const QPointer<Table>& t : m_tables)
        if (t)
            list << t;
    return list;
}

// Removing nullptr clears out the entries of tables destroyed meanwhile. The join entries of the
// table stay, but run skips them because the table is no longer among its members.
void DetailGroup::remove(Table* table)
{
    m_tables.removeAll(table);
    m_tables.removeAll(nullptr);
    forget();
}

// The field is merely noted by name here and looked up at each run, so it need not exist yet.
void DetailGroup::joinLookup(Table* table, const QString& lookupField)
{
    add(table);
    m_joins << Join{table, lookupField};
}

void DetailGroup::forget()
{
    m_pending.clear();
    m_key.clear();
}

std::unique_ptr<sqlexec::Result> DetailGroup::rowsFor(Table* table, const QVariantList& key)
{
    if (m_refused)
        return nullptr;
    // Gives the slot itself, so that its content can be moved out. The executions counter does not
    // rise when a cursor is opened, so reads by other tables leave the held rows valid.
    auto find = [&]() -> std::unique_ptr<Pending>* {
        // Rows read before anything was written since are as good as read now.
        if (m_key != key || fb::requests().executions != m_executions || m_readAt.elapsed() > kFreshMs)
            return nullptr;
        for (auto& p : m_pending)
            if (p && p->table == table)
                return &p;
        return nullptr;
    };
    auto* found = find();
    if (!found) {
        run(table, key);
        found = find();
    }
    // Still nothing after run means that the group had nothing to gain from joining or that the
    // statement was refused.
    if (!found)
        return nullptr;
    // The move leaves a null slot, which is erased at once. The erase shifts the vector, so found
    // must not be used after it.
    std::unique_ptr<Pending> pending = std::move(*found);
    std::erase(m_pending, nullptr);
    return sqlexec::Result::ofRows(pending->columns, std::move(pending->rows));
}

void DetailGroup::run(Table* asking, const QVariantList& key)
{
    forget();
    // The details that read the master's row now: on a move those that
    // follow it, show another row's details and are not being edited; on
    // opening those not open yet (details are opened together). In the
    // group's order, so the statement's text, prepared once, is the same
    // whoever asks.
    const bool opening = !asking->active();
    QList<Table*> members;
    Dataset* master = asking->m_masterDataset;
    for (const QPointer<Table>& t : std::as_const(m_tables)) {
        if (!t)
            continue;
        if (t != asking) {
            // One statement runs in one database for one master key, so members must agree with
            // the asker on source, fields and database.
            if (t->editing() || t->m_masterSource != asking->m_masterSource
                || t->m_masterFields != asking->m_masterFields || t->database() != asking->database())
                continue;
            if (opening ? t->active() : !t->active())
                continue;
            if (master && !master->detailFollows(t))
                continue;
            if (!opening && t->m_openedKeyValid && t->m_openedKey == key)
                continue;
        }
        members << t;
    }
    // Composed first: a detail not opened yet reads its columns here.
    QList<Table::Select> selects;
    for (Table* t : std::as_const(members))
        selects << t->composeSelect();
    struct Joined {
        int member = -1;
        int keyColumn = -1;  // in the member's columns
        ListLookup* lookup = nullptr;
        QString listTable;
        QStringList columns;
    };
    QList<Joined> joins;
    for (const Join& j : std::as_const(m_joins)) {
        // A join whose table is gone or not part of this run gets -1 here and is passed over.
        const int member = members.indexOf(j.table.data());
        const Field* f = member >= 0 ? j.table->findField(j.lookupField) : nullptr;
        if (!f || !f->isLookup() || f->keyFields().size() != 1)
            continue;
        ListLookup* lookup = ListLookup::of(f->lookupDataset());
        // The joined rows are remembered under the look-up's own key, so that key must be the very
        // field the look-up field searches by.
        if (!lookup || lookup->keyField().compare(f->lookupKeyFields().value(0), Qt::CaseInsensitive) != 0)
            continue;
        Joined joined{member, -1, lookup, lookup->table(), {}};
        const Table* t = members[member];
        for (int k = 0; k < t->m_metaColumns.size(); ++k)
            if (t->m_metaColumns[k].name.compare(f->keyFields().first(), Qt::CaseInsensitive) == 0)
                joined.keyColumn = k;
        for (const metadata::Column& c : metadata::table(t->database(), metadata::storedName(lookup->table())).columns)
            joined.columns << c.name;
        if (joined.keyColumn >= 0 && !joined.columns.isEmpty())
            joins << joined;
    }
    // A lone detail with no list to join costs one statement either way. Nothing is held, and
    // rowsFor returns nullptr.
    if (members.size() < 2 && joins.isEmpty())
        return;

    QStringList branches;
    QList<QVariant> bound;
    for (int i = 0; i < members.size(); ++i) {
        // Each branch lists the same columns in the same order, as UNION ALL requires. With
        // members of 2 and 3 columns, both branches give DETAIL_, C0_0, C0_1, C1_0, C1_1, C1_2;
        // the second fills C0_0 and C0_1 with typed nulls.
        QStringList columns{QStringLiteral("%1 AS \"DETAIL_\"").arg(i)};
        for (int m = 0; m < members.size(); ++m) {
            const Table* t = members[m];
            for (int k = 0; k < t->m_metaColumns.size(); ++k) {
                const QString& name = t->m_metaColumns[k].name;
                columns << (m == i ? QStringLiteral("R.") + metadata::quotedName(name) : nullOf(t->quotedTable(), name))
                               + QStringLiteral(" AS \"C%1_%2\"").arg(m).arg(k);
            }
        }
        QString from = QStringLiteral(" FROM (") + selects[i].sql + QStringLiteral(") R");
        // Values are bound by position, so they are gathered in the order of the text: the
        // member's select first, then what stands in its joins.
        bound << selects[i].bound;
        for (int j = 0; j < joins.size(); ++j) {
            const Joined& joined = joins[j];
            for (int k = 0; k < joined.columns.size(); ++k)
                columns << (joined.member == i ? QStringLiteral("L%1.").arg(j) + metadata::quotedName(joined.columns[k])
                                               : nullOf(joined.listTable, joined.columns[k]))
                               + QStringLiteral(" AS \"L%1_%2\"").arg(j).arg(k);
            if (joined.member != i)
                continue;
            // A LEFT JOIN keeps detail rows whose key has no entry in the list.
            from += QStringLiteral(" LEFT JOIN ") + joined.lookup->rowsTable(bound) + QStringLiteral(" L%1 ON L%1.")
                        .arg(j)
                    + joined.lookup->keyColumn() + QStringLiteral(" = R.")
                    + metadata::quotedName(members[i]->m_metaColumns[joined.keyColumn].name);
        }
        branches << QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + from;
    }
    const QString sql = branches.join(QStringLiteral(" UNION ALL "));

    std::vector<std::unique_ptr<Pending>> pending;
    QList<int> offsets;
    // Column 0 is the tag. Members of 2 and 3 columns start at 1 and 3, and the first joined list
    // at 6.
    int offset = 1;
    for (Table* t : std::as_const(members)) {
        auto p = std::make_unique<Pending>();
        p->table = t;
        offsets << offset;
        offset += int(t->m_metaColumns.size());
        pending.push_back(std::move(p));
    }
    QList<int> joinOffsets;
    for (const Joined& joined : std::as_const(joins)) {
        joinOffsets << offset;
        offset += int(joined.columns.size());
    }
    // Entries wait here until the whole result is read, so a failure halfway gives the look-ups
    // nothing.
    struct Remembered {
        ListLookup* lookup;
        QVariant key;
        QStringList fields;
        QList<QVariant> values;
    };
    QList<Remembered> entries;
    try {
        const fb::LazyBlobs lazy;
        const auto result = sqlexec::run(asking->database(), sql, bound);
        const QList<fb::ColumnInfo>& columns = result->columns();
        for (int m = 0; m < members.size(); ++m) {
            for (int k = 0; k < members[m]->m_metaColumns.size(); ++k) {
                // The server reports names such as C0_1; the table needs its own column names
                // back.
                fb::ColumnInfo c = columns.value(offsets[m] + k);
                c.name = members[m]->m_metaColumns[k].name;
                pending[m]->columns << c;
            }
        }
        while (result->next()) {
            const QList<QVariant>& row = result->row();
            const int m = row.value(0).toInt();
            if (m < 0 || m >= members.size())
                continue;
            pending[m]->rows.push_back(row.mid(offsets[m], members[m]->m_metaColumns.size()));
            for (int j = 0; j < joins.size(); ++j) {
                if (joins[j].member != m)
                    continue;
                const QVariant entryKey = row.value(offsets[m] + joins[j].keyColumn);
                if (!entryKey.isValid() || entryKey.isNull())
                    continue;
                const QList<QVariant> values = row.mid(joinOffsets[j], joins[j].columns.size());
                const int listKey = joins[j].columns.indexOf(joins[j].lookup->keyColumn().toUpper());
                // A null list key after the LEFT JOIN means no match. The key is then remembered
                // with empty fields and values, so the miss is kept too.
                const bool found = listKey >= 0 && values.value(listKey).isValid() && !values.value(listKey).isNull();
                entries << Remembered{joins[j].lookup, entryKey, found ? joins[j].columns : QStringList(),
                                      found ? values : QList<QVariant>()};
            }
        }
    } catch (const Error&) {
        // Each detail reads on its own from now on; the error, if it is
        // not the joined statement's, comes again from there.
        m_refused = true;
        return;
    }
    ++m_runs;
    // Taken after the read, so that the joined statement's own effect on the counter does not make
    // its rows stale.
    m_executions = fb::requests().executions;
    m_readAt.start();
    for (const Remembered& e : std::as_const(entries))
        e.lookup->remember(e.key, e.fields, e.values);
    m_key = key;
    m_pending = std::move(pending);
    // One queued call is enough for several runs in the same pass of the event loop. With this as
    // context, Qt drops the call if the group is destroyed first.
    if (!m_forgetQueued) {
        // Rows nobody took during this move are not handed later.
        m_forgetQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_forgetQueued = false;
                forget();
            },
            Qt::QueuedConnection);
    }
}

} // namespace dbkit
