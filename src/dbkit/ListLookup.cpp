/*
 * Answers questions about entries of a list dataset by running small statements against its table,
 * so the dataset need not be read through. Key questions pass through row(), which looks in m_rows
 * first and runs the keyed statement only for a key not kept there; prefetch() and remember() fill
 * the same hash ahead of time. Text searches go through merged() and are not kept. The list's own
 * signals empty the hash, while m_asked counts the keys asked for, so that answering() can send
 * row-by-row callers back to the list.
 */
#include "dbkit/ListLookup.h"

#include <QSet>

#include "dbkit/Dataset.h"
#include "dbkit/ParsedSql.h"
#include "dbkit/Query.h"
#include "dbkit/SqlExec.h"


#include <algorithm>
#include <vector>

namespace dbkit {

// The condition goes in parentheses so that an "or" inside it cannot escape the key or text test
// before it. Its marks come last in each of these statements, which is the order bound() relies
// on. The several-argument arg() replaces all places in one pass, so a "%1" inside the condition's
// text is left as it is.
ListLookup::ListLookup(Dataset* list, const QString& table, const QString& keyColumn, const QString& textColumn,
                       const QString& keyField, const QString& textField, bool textIsString,
                       const QString& condition)
    : QObject(list), m_list(list), m_keyField(keyField), m_textField(textField), m_textIsString(textIsString)
{
    const ParsedSql parsed(condition);
    const QString also = condition.trimmed().isEmpty() ? QString() : QStringLiteral(" and (%1)").arg(parsed.positional());
    m_conditionParams = parsed.bindOrder();
    m_byKeySql = QStringLiteral("select * from %1 where %2 = ?%3").arg(table, keyColumn, also);
    m_table = table;
    m_keyColumn = keyColumn;
    m_also = also;
    m_condition = condition.trimmed().isEmpty() ? QString() : parsed.positional();
    // The list's own order, which walks the index of the text column and
    // stops after `first` rows; a second order column would sort every match.
    m_searchSql = QStringLiteral("select first (?) %2, %3 from %1 where %3 starting with ?%4 order by %3")
                      .arg(table, keyColumn, textColumn, also);
    m_fromSql = QStringLiteral("select first (?) %2, %3 from %1 where %3 >= ?%4 order by %3")
                    .arg(table, keyColumn, textColumn, also);
    // Only a reset of the rows sets the count back to zero; a change to a single row drops the
    // kept answers but leaves the count running.
    connect(list, &Dataset::rowsReset, this, [this] {
        forget();
        m_asked = 0;
    });
    connect(list, &Dataset::rowChanged, this, &ListLookup::forget);
    connect(list, &Dataset::rowInserted, this, &ListLookup::forget);
    connect(list, &Dataset::rowRemoved, this, &ListLookup::forget);
}

ListLookup* ListLookup::of(const Dataset* list)
{
    return list ? list->findChild<ListLookup*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ListLookup* ListLookup::answering(const Dataset* list, const QStringList& keyFields, const QString& textField,
                                  Asking asking)
{
    // The statements have one mark for the key, so a key of several fields has to be looked up in
    // the list itself.
    if (!list || !list->active() || list->allFetched() || keyFields.size() != 1)
        return nullptr;
    ListLookup* lookup = of(list);
    if (!lookup || lookup->m_keyField.compare(keyFields.first(), Qt::CaseInsensitive) != 0)
        return nullptr;
    if (!textField.isEmpty()
        && (!lookup->canSearch() || lookup->m_textField.compare(textField, Qt::CaseInsensitive) != 0))
        return nullptr;
    if (asking == Asking::EachRow && lookup->askedTooOften())
        return nullptr;
    return lookup;
}

QList<QVariant> ListLookup::bound(QList<QVariant> first) const
{
    // Parameter values are read from the query at each call, not stored here; a list that is not a
    // Query gives a null for each name.
    const auto* query = qobject_cast<const Query*>(m_list);
    for (const QString& name : m_conditionParams)
        first << (query ? query->param(name) : QVariant());
    return first;
}

void ListLookup::forget()
{
    m_rows.clear();
}

// Makes the hash key for m_rows. A number 42 and a text "42" both give "n42", so a key matches
// whichever type the caller holds, while "A7" gives "sA7". Null gives a null string, which callers
// take as "no key".
QString ListLookup::keyText(const QVariant& key)
{
    if (!key.isValid() || key.isNull())
        return QString();
    bool ok = false;
    const qlonglong number = key.toLongLong(&ok);
    return ok ? QLatin1Char('n') + QString::number(number) : QLatin1Char('s') + key.toString();
}

// The pointer leads into m_rows, so use it before anything inserts into the hash or clears it. An
// entry that is not found is kept as an empty row, and asking again runs no statement.
const ListLookup::Row* ListLookup::row(const QVariant& key)
{
    const QString k = keyText(key);
    if (k.isNull() || !m_list->database())
        return nullptr;
    auto found = m_rows.constFind(k);
    if (found == m_rows.constEnd()) {
        Row values;
        ++m_asked;
        const auto result = sqlexec::run(m_list->database(), m_byKeySql, bound({key}));
        if (result->next()) {
            const auto& columns = result->columns();
            for (int i = 0; i < columns.size(); ++i)
                values.insert(columns[i].name.toUpper(), result->value(i));
        }
        found = m_rows.insert(k, values);
    }
    return found->isEmpty() ? nullptr : &*found;
}

// The parameter hides the method of the same name, hence this->bound. As the values are appended,
// the derived table's marks must come after those whose values are already in the list.
QString ListLookup::rowsTable(QList<QVariant>& bound) const
{
    bound << this->bound({});
    if (m_condition.isEmpty())
        return QStringLiteral("(select * from %1)").arg(m_table);
    return QStringLiteral("(select * from %1 where %2)").arg(m_table, m_condition);
}

// Replaces what was kept for the key and does not raise m_asked. Surplus fields or values are
// ignored, the shorter list deciding.
void ListLookup::remember(const QVariant& key, const QStringList& fields, const QList<QVariant>& values)
{
    const QString k = keyText(key);
    if (k.isNull())
        return;
    Row row;
    for (int i = 0; i < fields.size() && i < values.size(); ++i)
        row.insert(fields[i].toUpper(), values[i]);
    m_rows.insert(k, row);
}

bool ListLookup::knows(const QVariant& key) const
{
    // A null key counts as known because row() would run no statement for it.
    const QString k = keyText(key);
    return k.isNull() || m_rows.contains(k);
}

void ListLookup::prefetch(const QVariantList& keys)
{
    if (!m_list->database())
        return;
    QVariantList wanted;
    QSet<QString> seen;
    for (const QVariant& key : keys) {
        // Keys are compared by their text form, so 42 and "42" in one call take up one mark, not
        // two.
        const QString k = keyText(key);
        if (k.isNull() || m_rows.contains(k) || seen.contains(k))
            continue;
        seen.insert(k);
        wanted << key;
    }
    // Always kBatch marks, the last key repeated: one statement text, prepared once.
    static const QString marks = [] {
        QStringList m;
        for (int i = 0; i < kBatch; ++i)
            m << QStringLiteral("?");
        return m.join(QLatin1Char(','));
    }();
    const QString sql = QStringLiteral("select * from %1 where %2 in (%3)%4").arg(m_table, m_keyColumn, marks, m_also);
    // With 150 unknown keys this runs three statements of 64, 64 and 22 keys, the last filled up
    // with 42 repeats of its final key. Repeats are not counted: m_asked grows by 150.
    for (qsizetype at = 0; at < wanted.size(); at += kBatch) {
        const QVariantList part = wanted.mid(at, kBatch);
        QVariantList padded = part;
        while (padded.size() < kBatch)
            padded << part.last();
        m_asked += int(part.size());
        const auto result = sqlexec::run(m_list->database(), sql, bound(padded));
        const auto& columns = result->columns();
        int keyAt = -1;
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(m_keyField, Qt::CaseInsensitive) == 0)
                keyAt = i;
        // A key the statement does not name answers for no entry.
        for (const QVariant& key : part)
            m_rows.insert(keyText(key), Row());
        while (keyAt >= 0 && result->next()) {
            Row values;
            for (int i = 0; i < columns.size(); ++i)
                values.insert(columns[i].name.toUpper(), result->value(i));
            // Replaces the empty row put in for this key just above, so only keys without an entry
            // keep theirs.
            m_rows.insert(keyText(result->value(keyAt)), values);
        }
    }
}

bool ListLookup::contains(const QVariant& key)
{
    return row(key) != nullptr;
}

QVariant ListLookup::value(const QVariant& key, const QString& fieldName)
{
    const Row* values = row(key);
    return values ? values->value(fieldName.toUpper()) : QVariant();
}

// "пуш" yields "пуш", "Пуш" twice and "ПУШ", so three statements remain once duplicates are
// removed; "puSH" keeps all four forms. Removing them matters, as a repeated form would list its
// entries twice.
QList<ListLookup::Entry> ListLookup::startingWith(const QString& prefix, int limit)
{
    QStringList variants{prefix};
    if (!prefix.isEmpty()) {
        const QString capital = prefix.left(1).toUpper();
        variants << capital + prefix.mid(1) << capital + prefix.mid(1).toLower() << prefix.toUpper();
    }
    variants.removeDuplicates();
    return merged(m_searchSql, variants, limit);
}

QList<ListLookup::Entry> ListLookup::from(const QString& text, int limit)
{
    return merged(m_fromSql, {text}, limit);
}

// No text starts with two different variants of the same length, so each
// entry comes from one statement. Ordered by text, then statement, then as
// the statement gave them, the first `limit` are the same whatever the
// limit: a larger one only adds entries after them.
QList<ListLookup::Entry> ListLookup::merged(const QString& sql, const QStringList& variants, int limit)
{
    QList<Entry> entries;
    if (!m_textIsString || limit <= 0 || !m_list->database())
        return entries;
    struct Found {
        Entry entry;
        int variant;
        int position;
    };
    std::vector<Found> found;
    for (int v = 0; v < variants.size(); ++v) {
        // Each variant is asked for the full limit, since one of them may supply all the entries
        // returned. With a limit of 10 and three variants, up to 30 rows are sorted and 10 kept.
        const auto result = sqlexec::run(m_list->database(), sql, bound({limit, variants[v]}));
        for (int position = 0; result->next(); ++position)
            found.push_back({{result->value(0), result->value(1).toString()}, v, position});
    }
    // The server orders the text by its code points; so does this.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Comparing QStrings directly would go by UTF-16 units and put a surrogate pair before
        // characters from U+E000 to U+FFFF; UCS-4 avoids that.
        const auto ua = a.entry.text.toUcs4();
        const auto ub = b.entry.text.toUcs4();
        if (ua != ub)
            return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
        // Variant and position together differ for any two rows, so equal texts have a fixed order
        // although std::sort is not stable.
        return a.variant != b.variant ? a.variant < b.variant : a.position < b.position;
    });
    for (size_t i = 0; i < found.size() && entries.size() < limit; ++i)
        entries << found[i].entry;
    return entries;
}

} // namespace dbkit
