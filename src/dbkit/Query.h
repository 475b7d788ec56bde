#pragma once
// A dataset over an SQL statement with named parameters (":fin"). With an
// UpdateSql it is editable; without one it is read-only. It is also the plain
// statement runner: clearSql(), addSql(), execSql().

#include "dbkit/Dataset.h"
#include "dbkit/UpdateSql.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

namespace dbkit {



class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr);
    ~Query() override;

    // Statement text; lines are joined with "\n". Replaceable only while the
    // query is closed (throws Error when active). Parameter values are kept
    // by name across replacements.
    QString sql() const { return m_sql; }
    void setSql(const QString& sql);
    void setSql(const QStringList& lines);
    void clearSql() { setSql(QString()); }
    void addSql(const QString& line);

    // Parameters found in the text (":name", outside string literals,
    // quoted names and comments), in order of first appearance, as written.
    QStringList paramNames() const { return m_paramNames; }
    // Names are case-insensitive; an unset parameter binds null. Setting a
    // name the text lacks is allowed (it is kept for a later text).
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams() { m_params.clear(); }

    UpdateSql* updateSql() const { return m_updateSql; }
    void setUpdateSql(UpdateSql* updateSql) { m_updateSql = updateSql; }
    bool canModify() const override { return m_updateSql != nullptr; }

    // Runs the statement without opening the dataset (closed query only) and
    // makes a write durable (Transaction::writeCompleted). Returns the rows
    // affected (-1 when the server does not say). Throws Error.
    int execSql();

protected:
    std::unique_ptr<sqlexec::Result> openCursor() override;
    // For "SELECT * FROM table [WHERE ...] ORDER BY col [ASC|DESC], ..." over
    // a table with a primary key; its end may be read backward.
    std::optional<KeyedOrder> keyedOrder() override;
    void applyInsert(RowValues& values) override;
    void applyModify(const RowValues& oldValues, RowValues& values) override;
    void applyDelete(const RowValues& oldValues) override;
    // The column's value as the refresh statement gives the row now.
    std::optional<QVariant> storedNow(const RowValues& values, int column) const override;

private:
    QVariant rowParam(const QString& name, const RowValues& oldValues, const RowValues& values) const;
    void runUpdate(const QString& sql, const char* what, const RowValues& oldValues,
                   RowValues& values, bool returning);
    void refreshRow(RowValues& values);
    void checkUnchanged(const RowValues& oldValues);
    bool modifyInOne(const RowValues& oldValues, RowValues& values);
    void requireUpdateSql() const;

    QString m_sql;
    QStringList m_paramNames;
    QHash<QString, QVariant> m_params;  // upper-cased name -> value
    QPointer<UpdateSql> m_updateSql;
    // Whether the row check may lock with the refresh statement (false once
    // the server refused WITH LOCK on it, e.g. a join).
    bool m_checkLocks = true;
};

} // namespace dbkit
