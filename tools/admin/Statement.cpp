/*
 * Wraps QSqlQuery so that a failed prepare or execution throws dbkit::Error, and exec() leaves the
 * first row ready for value().
 */
#include "admin/Statement.h"

#include "dbkit/Error.h"

#include <QSqlError>

namespace admin {

Statement::Statement(const QSqlDatabase& db, const QString& sql)
    : m_query(db)
{
    if (!m_query.prepare(sql))
        fail(m_query.lastError());
}

Statement& Statement::exec(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        m_query.bindValue(i, values[i]);
    if (!m_query.exec())
        fail(m_query.lastError());
    // This already steps to the first row, so a caller looping over query() must read before
    // calling next().
    m_onRow = m_query.isSelect() && m_query.next();
    return *this;
}

QVariant Statement::value(int column) const
{
    return m_onRow ? m_query.value(column) : QVariant();
}

void Statement::run(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        fail(query.lastError());
}

void Statement::fail(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    throw dbkit::Error(text);
}

QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

} // namespace admin
