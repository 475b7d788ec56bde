#include "dbkit/Query.h"

#include "dbkit/Metadata.h"

#include "dbkit/Error.h"
#include "dbkit/ParsedSql.h"
#include "dbkit/Refusal.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Transaction.h"
#include "dbkit/UpdateSql.h"

#include <QRegularExpression>

namespace dbkit {
namespace {

// Statements written for the old components may end with ';', which the
// server's statement parser does not take.
QString withoutTerminator(const QString& sql)
{
    // Trimming again after each cut removes spaced terminators too: "delete from T; ;" becomes
    // "delete from T;" and then "delete from T". A text of nothing but ';' ends up empty.
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';'))) {
        text.chop(1);
        text = text.trimmed();
    }
    return text;
}

// A plain "INSERT INTO t (cols) VALUES (...)" gets "RETURNING cols", so
// values the server fills in (trigger keys, defaults) come back with it.
QString withReturning(const QString& sql)
{
    static const QRegularExpression insert(
        QStringLiteral("^\\s*insert\\s+into\\s+[^\\s(]+\\s*\\(([^)]*)\\)\\s*values\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression returning(QStringLiteral("\\breturning\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = insert.match(sql);
    // The clause is glued to the very end, so the text must end with the ')' of its value list;
    // callers cut the ';' first. "insert into T (A,B) values (:A, 1)" gains " RETURNING A, B",
    // while "insert into T select ..." is returned as it came.
    if (!m.hasMatch() || returning.match(sql).hasMatch() || !sql.trimmed().endsWith(QLatin1Char(')')))
        return sql;
    QStringList columns = m.captured(1).split(QLatin1Char(','));
    for (QString& c : columns)
        c = c.trimmed();
    return sql + QStringLiteral(" RETURNING ") + columns.join(QStringLiteral(", "));
}

} // namespace

Query::Query(QObject* parent) : Dataset(parent) {}
Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    if (active())
        throw Error(QStringLiteral("Нельзя изменить текст запроса открытого набора данных"));
    m_sql = sql;
    m_paramNames = ParsedSql(sql).names();
}

void Query::setSql(const QStringList& lines)
{
    setSql(lines.join(QLatin1Char('\n')));
}

void Query::addSql(const QString& line)
{
    // The first line goes in without a leading newline. The whole text is parsed again, so a
    // literal or comment that runs over several lines is judged as a whole.
    setSql(m_sql.isEmpty() ? line : m_sql + QLatin1Char('\n') + line);
}

void Query::setParam(const QString& name, const QVariant& value)
{
    m_params.insert(name.toUpper(), value);
}

QVariant Query::param(const QString& name) const
{
    return m_params.value(name.toUpper());
}

std::unique_ptr<sqlexec::Result> Query::openCursor()
{
    const ParsedSql parsed(withoutTerminator(m_sql));
    QList<QVariant> values;
    for (const QString& name : parsed.bindOrder())
        values << param(name);
    const fb::LazyBlobs lazy;
    return sqlexec::run(database(), parsed.positional(), values);
}

namespace {

// The plain form whose continuation by key is certain: "SELECT * FROM
// table [WHERE condition] ORDER BY items", every item a column with an
// optional direction; split into the table, the condition and the items.
bool plainForm(const QString& sql, QString& table, QString& condition, QStringList& columns, QList<bool>& descending)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*select\\s*\\*\\s*from\\s+([A-Za-z][A-Za-z0-9_$]*)"
                       "(\\s+where\\s+(.+?))?\\s+order\\s+by\\s+(.+?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression item(
        QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9_$]*|\"(?:[^\"]|\"\")+\")(\\s+(asc|ascending|desc|descending))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression clauses(
        QStringLiteral("\\b(group|having|union|rows|plan|for|with|first|skip|fetch|offset|order)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(sql);
    if (!m.hasMatch())
        return false;
    condition = m.captured(3);
    if (clauses.match(condition).hasMatch())
        return false;
    for (const QString& part : m.captured(4).split(QLatin1Char(','))) {
        const QRegularExpressionMatch i = item.match(part);
        if (!i.hasMatch())
            return false;
        columns << i.captured(1);
        descending << i.captured(3).startsWith(QLatin1String("desc"), Qt::CaseInsensitive);
    }
    table = m.captured(1);
    return true;
}

} // namespace

std::optional<KeyedOrder> Query::keyedOrder()
{
    const ParsedSql parsed(withoutTerminator(m_sql));
    QString table, condition;
    QStringList columns;
    QList<bool> descending;
    if (!plainForm(parsed.positional(), table, condition, columns, descending))
        return std::nullopt;
    KeyedOrder order;
    order.select = QStringLiteral("SELECT * FROM ") + table;
    order.condition = condition;
    for (const QString& name : parsed.bindOrder())
        order.values << param(name);
    for (int i = 0; i < columns.size(); ++i) {
        // A quoted name (a reserved word) is the column's exact name.
        QString name = columns[i];
        if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        const int column = columnIndex(name);
        if (column < 0)
            return std::nullopt;
        order.order << KeyedOrder::Item{columns[i], column, descending[i]};
    }
    order.total = true;
    for (const QString& keyName : metadata::table(database(), metadata::storedName(table)).primaryKey) {
        const int column = columnIndex(keyName);
        if (column < 0)
            return std::nullopt;
        order.keyColumns << column;
        bool ordered = false;
        for (const KeyedOrder::Item& item : std::as_const(order.order))
            ordered = ordered || item.column == column;
        order.total = order.total && ordered;
    }
    if (order.keyColumns.isEmpty())
        return std::nullopt;
    order.backward = true;
    return order;
}

int Query::execSql()
{
    checkInactive("выполнить оператор");
    const auto result = openCursor();
    // Both facts are taken from the result before the transaction is told. A statement that
    // returns rows as a select is not reported as a write.
    const bool rows = result->isSelect();
    const int affected = result->rowsAffected();
    if (!rows)
        transaction()->writeCompleted();
    return affected;
}

QVariant Query::rowParam(const QString& name, const RowValues& oldValues, const RowValues& values) const
{
    // "OLD_ID" means the value of field ID before the edit. When no such field exists, or it is a
    // lookup, the full name is tried as a field of its own and then as a query parameter.
    if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
        if (const Field* f = findField(name.mid(4)); f && !f->isLookup())
            return f->bound() ? oldValues.value(columnIndex(f->name())) : QVariant();
    }
    // A field wins over a query parameter of the same name. An unbound field has no place in the
    // row and binds null.
    if (const Field* f = findField(name); f && !f->isLookup())
        return f->bound() ? values.value(columnIndex(f->name())) : QVariant();
    return param(name);
}

void Query::runUpdate(const QString& sql, const char* what, const RowValues& oldValues, RowValues& values,
                      bool returning)
{
    if (sql.trimmed().isEmpty())
        throw Error(QStringLiteral("Не задан оператор %1 набора данных").arg(QString::fromUtf8(what)));
    QString text = withoutTerminator(sql);
    if (returning)
        text = withReturning(text);
    const ParsedSql parsed(text);
    QList<QVariant> bound;
    for (const QString& name : parsed.bindOrder())
        bound << rowParam(name, oldValues, values);
    const fb::LazyBlobs lazy;
    const auto result = sqlexec::run(database(), parsed.positional(), bound);
    if (result->next())
        copyReturned(*result, values);
}

void Query::refreshRow(RowValues& values)
{
    const QString sql = m_updateSql ? m_updateSql->refreshSql() : QString();
    if (sql.trimmed().isEmpty())
        return;
    runUpdate(sql, "обновления", values, values, false);
}

void Query::requireUpdateSql() const
{
    if (!m_updateSql)
        throw Error(QStringLiteral("Невозможно изменить набор данных, доступный только для чтения"));
}

void Query::applyInsert(RowValues& values)
{
    requireUpdateSql();
    // A new row has no earlier state, so the old values are a row of nulls. The returned columns
    // must be in place before the refresh, which may look the row up by a key the server has just
    // filled in.
    runUpdate(m_updateSql->insertSql(), "вставки", RowValues(values.size()), values, true);
    refreshRow(values);
}

// Another workstation may have changed or deleted the row since it was read;
// the designed statements write by key, so the last writer would win unseen.
// The refresh statement, bound with the values read, says how the row
// stands now (locked, where the server allows it on that statement, so
// nobody changes it before the write). Compared are the columns the modify
// statement writes; without a refresh statement there is nothing to ask.
void Query::checkUnchanged(const RowValues& oldValues)
{
    const QString refresh = m_updateSql->refreshSql();
    if (refresh.trimmed().isEmpty())
        return;
    const ParsedSql parsed(withoutTerminator(refresh));
    QList<QVariant> bound;
    for (const QString& name : parsed.bindOrder())
        bound << rowParam(name, oldValues, oldValues);
    std::unique_ptr<sqlexec::Result> result;
    bool found = false;
    const fb::LazyBlobs lazy;
    if (m_checkLocks) {
        try {
            result = sqlexec::run(database(), parsed.positional() + QStringLiteral(" WITH LOCK"), bound);
            found = result->next();
        } catch (const Error& e) {
            if (refusalKind(e) != RefusalKind::None)
                throw;
            m_checkLocks = false;
            result.reset();
        }
    }
    if (!result) {
        result = sqlexec::run(database(), parsed.positional(), bound);
        found = result->next();
    }
    if (!found)
        throw RowChangedElsewhere{{}, true, kDeletedElsewhere};
    QStringList written;
    for (const QString& name : ParsedSql(m_updateSql->modifySql()).names()) {
        const QString column = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive) ? name.mid(4) : name;
        written << column.toUpper();
    }
    RowValues current = oldValues;
    bool same = true;
    for (int i = 0; i < result->columns().size(); ++i) {
        const QString& name = result->columns()[i].name;
        const int c = columnIndex(name);
        if (c < 0)
            continue;
        if (written.contains(name.toUpper()) && !sameContent(oldValues.value(c), result->row()[i]))
            same = false;
        current[c] = result->row()[i];
    }
    if (!same)
        throw RowChangedElsewhere{current, false, kChangedElsewhere};
}

namespace {

// A designed modify statement of the plain form "UPDATE table SET column =
// :param, ... WHERE condition", split into its parts.
struct PlainUpdate {
    QString table;
    QStringList columns;
    QStringList params;
    QString condition;
};

const QString kName = QStringLiteral("([A-Za-z][A-Za-z0-9_$]*|\"(?:[^\"]|\"\")+\")");

std::optional<PlainUpdate> plainUpdate(const QString& sql)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*update\\s+([A-Za-z][A-Za-z0-9_$]*)\\s+set\\s+(.+?)\\s+where\\s+(.+?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression assignment(
        QStringLiteral("^\\s*") + kName + QStringLiteral("\\s*=\\s*:([A-Za-z_][A-Za-z0-9_$]*)\\s*$"));
    static const QRegularExpression clauses(QStringLiteral("\\b(returning|plan|order|rows)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(sql);
    if (!m.hasMatch() || clauses.match(m.captured(3)).hasMatch())
        return std::nullopt;
    PlainUpdate plain;
    plain.table = m.captured(1);
    plain.condition = m.captured(3);
    for (const QString& part : m.captured(2).split(QLatin1Char(','))) {
        const QRegularExpressionMatch a = assignment.match(part);
        if (!a.hasMatch())
            return std::nullopt;
        plain.columns << a.captured(1);
        plain.params << a.captured(2);
    }
    return plain;
}

bool isBlob(const Field* field)
{
    return field->type() == FieldType::Blob || field->type() == FieldType::Memo;
}

} // namespace

// The designed modify statement, run as one statement that writes only the
// changed columns, checks that nobody changed the row since it was read
// (every column the statement writes holds its old value) and returns the
// row as it now stands in place of the refresh statement: across a network
// one request instead of a locked select, the update and a select again.
// False when it cannot be said so (another form of statement, a blob
// written, which the server compares in no condition, or no row matched):
// then the row is checked and written as designed.
bool Query::modifyInOne(const RowValues& oldValues, RowValues& values)
{
    const std::optional<PlainUpdate> plain = plainUpdate(withoutTerminator(m_updateSql->modifySql()));
    if (!plain)
        return false;
    QStringList sets, checks;
    QList<QVariant> bound, checked;
    for (int i = 0; i < plain->columns.size(); ++i) {
        const Field* f = findField(plain->params[i]);
        if (!f || f->isLookup() || !f->bound())
            return false;
        const int c = columnIndex(f->name());
        if (c < 0)
            return false;
        const QVariant& before = oldValues.value(c);
        const QVariant& now = values.value(c);
        if (!(before == now) || before.isNull() != now.isNull()) {
            if (isBlob(f))
                return false;
            sets << plain->columns[i] + QStringLiteral(" = ?");
            bound << now;
        }
        if (!isBlob(f)) {
            checks << plain->columns[i] + QStringLiteral(" IS NOT DISTINCT FROM ?");
            checked << before;
        }
    }
    if (sets.isEmpty())
        return true;  // nothing to write
    const ParsedSql condition(plain->condition);
    for (const QString& name : condition.bindOrder())
        bound << rowParam(name, oldValues, values);
    bound << checked;
    // The row as it stands after the write (triggers included): the
    // table's columns this dataset shows.
    QStringList returned;
    for (const metadata::Column& c : metadata::table(database(), metadata::storedName(plain->table)).columns)
        if (columnIndex(c.name) >= 0)
            returned << metadata::quotedName(c.name);
    if (returned.isEmpty())
        returned = plain->columns;
    const QString sql = QStringLiteral("UPDATE ") + plain->table + QStringLiteral(" SET ")
                        + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE (") + condition.positional()
                        + QStringLiteral(")") + (checks.isEmpty() ? QString() : QStringLiteral(" AND "))
                        + checks.join(QStringLiteral(" AND ")) + QStringLiteral(" RETURNING ")
                        + returned.join(QStringLiteral(", "));
    const fb::LazyBlobs lazy;
    const auto result = sqlexec::run(database(), sql, bound);
    // With no row matched the server still answers one row, of nulls.
    bool matched = false;
    if (result->next())
        for (const QVariant& v : result->row())
            matched = matched || (v.isValid() && !v.isNull());
    if (!matched)
        return false;
    copyReturned(*result, values);
    return true;
}

void Query::applyModify(const RowValues& oldValues, RowValues& values)
{
    requireUpdateSql();
    if (modifyInOne(oldValues, values))
        return;
    checkUnchanged(oldValues);
    runUpdate(m_updateSql->modifySql(), "изменения", oldValues, values, false);
    refreshRow(values);
}

void Query::applyDelete(const RowValues& oldValues)
{
    requireUpdateSql();
    checkUnchanged(oldValues);
    // runUpdate() needs a row it may write to, and the old values must stay untouched, so it gets
    // a copy that is then dropped.
    RowValues unused = oldValues;
    runUpdate(m_updateSql->deleteSql(), "удаления", oldValues, unused, false);
}

std::optional<QVariant> Query::storedNow(const RowValues& values, int column) const
{
    const QString refresh = m_updateSql ? m_updateSql->refreshSql() : QString();
    if (refresh.trimmed().isEmpty() || column < 0 || column >= columnCount())
        return std::nullopt;
    const ParsedSql parsed(withoutTerminator(refresh));
    QList<QVariant> bound;
    for (const QString& name : parsed.bindOrder())
        bound << rowParam(name, values, values);
    // Only that column: the row's text blobs would come with it.
    const QString name = metadata::quotedName(columnName(column));
    const fb::LazyBlobs lazy;
    std::unique_ptr<sqlexec::Result> result;
    try {
        result = sqlexec::run(database(), QStringLiteral("SELECT R.") + name + QStringLiteral(" FROM (")
                                              + parsed.positional() + QStringLiteral(") R"),
                              bound);
    } catch (const Error&) {
        return std::nullopt;  // a refresh statement that is not a plain select
    }
    return result->next() ? result->value(0) : QVariant();
}

} // namespace dbkit
