#pragma once
// The four statements that make a query updatable. Parameters name the
// fields of the row: ":COL" is the new value, ":OLD_COL" the value before the
// edit. After an insert or a modify the refresh statement (":COL" = the
// values just written) re-reads the row, so values filled by the server
// (dates, generator keys) show.

#include <QObject>
#include <QString>
#include <QStringList>

namespace dbkit {

class UpdateSql : public QObject {
    Q_OBJECT
public:
    explicit UpdateSql(QObject* parent = nullptr) : QObject(parent) {}

    // Lines are joined with "\n". An empty statement makes that operation
    // throw Error when the dataset tries it.
    QString insertSql() const { return m_insert; }
    void setInsertSql(const QString& sql) { m_insert = sql; }
    void setInsertSql(const QStringList& lines) { m_insert = lines.join(QLatin1Char('\n')); }
    QString modifySql() const { return m_modify; }
    void setModifySql(const QString& sql) { m_modify = sql; }
    void setModifySql(const QStringList& lines) { m_modify = lines.join(QLatin1Char('\n')); }
    QString deleteSql() const { return m_delete; }
    void setDeleteSql(const QString& sql) { m_delete = sql; }
    void setDeleteSql(const QStringList& lines) { m_delete = lines.join(QLatin1Char('\n')); }
    QString refreshSql() const { return m_refresh; }
    void setRefreshSql(const QString& sql) { m_refresh = sql; }
    void setRefreshSql(const QStringList& lines) { m_refresh = lines.join(QLatin1Char('\n')); }

private:
    QString m_insert, m_modify, m_delete, m_refresh;
};

} // namespace dbkit
