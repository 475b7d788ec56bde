#pragma once
// A dataset over one table: statements are generated from the table's
// metadata. With a primary key rows are written by key; without one (link
// tables) a row is updated or deleted by its old values, one row at a time
// ("... WHERE c IS NOT DISTINCT FROM ? ... ROWS 1"), so of two identical
// rows only one goes.
//
// Master/detail: with a master data source, only the rows whose detail
// fields equal the master's current master fields are shown; they are read
// again whenever the master moves, reopens or posts a new key, and a row
// inserted here takes the master's key. Ordered by the detail fields, then
// by the primary key (or by setOrderFields()).

#include "dbkit/DataSource.h"
#include "dbkit/Dataset.h"
#include "dbkit/Metadata.h"

#include <QPointer>
#include <QStringList>

namespace dbkit {

class DetailGroup;

class Table : public Dataset {
    Q_OBJECT
public:
    explicit Table(QObject* parent = nullptr);
    ~Table() override;

    // Table name as in the schema (unquoted names are matched upper-cased).
    // Changeable while closed.
    QString tableName() const { return m_tableName; }
    void setTableName(const QString& name);

    // Columns of the primary key, read at open (empty for a keyless table).
    QStringList primaryKey() const { return m_primaryKey; }
    // Explicit order, replacing the default; changeable while closed.
    QStringList orderFields() const { return m_orderFields; }
    void setOrderFields(const QStringList& fields);

    // Master/detail link (changeable while closed). Master fields are fields of
    // the master's dataset, detail fields columns of this table, pairwise.
    DataSource* masterSource() const { return m_masterSource; }
    void setMasterSource(DataSource* source);
    QStringList masterFields() const { return m_masterFields; }
    void setMasterFields(const QStringList& fields);
    QStringList detailFields() const { return m_detailFields; }
    void setDetailFields(const QStringList& fields);

    bool canModify() const override { return true; }

protected:
    std::unique_ptr<sqlexec::Result> openCursor() override;
    // The generated statement, continued by the primary key.
    std::optional<KeyedOrder> keyedOrder() override;
    void applyInsert(RowValues& values) override;
    void applyModify(const RowValues& oldValues, RowValues& values) override;
    void applyDelete(const RowValues& oldValues) override;
    void initNewRow() override;
    void followMaster() override { masterChanged(); }
    // The column's value by the row's primary key.
    std::optional<QVariant> storedNow(const RowValues& values, int column) const override;

private:
    friend class DetailGroup;
    using Column = metadata::Column;
    // The table's own select: its text, the master key it binds, its ORDER
    // BY items (quoted) and its WHERE condition ('?' for the master key).
    struct Select {
        QString sql;
        QList<QVariant> bound;
        QStringList order;
        QString condition;
        bool linked = false;
    };
    Select composeSelect();
    // The rows of `select` are the ones read now.
    void selected(const Select& select);
    void readMetadata();
    QVariantList masterKey() const;
    void masterChanged();
    void connectMaster();
    QString quotedTable() const;
    const Column* column(const QString& name) const;
    void refreshByKey(RowValues& values);
    void mergeReturned(sqlexec::Result& result, RowValues& values) const;
    QString whereOldValues(const RowValues& oldValues, QList<QVariant>& bound) const;
    void checkUnchanged(const RowValues& oldValues);

    QString m_tableName;
    QStringList m_orderFields;
    QPointer<DataSource> m_masterSource;
    QPointer<Dataset> m_masterDataset;
    QStringList m_masterFields;
    QStringList m_detailFields;
    QList<QMetaObject::Connection> m_masterConnections;

    QString m_metaTable;  // the name as stored in RDB$RELATIONS
    QList<Column> m_metaColumns;
    QStringList m_primaryKey;
    QVariantList m_openedKey;  // master key of the rows read
    QStringList m_openedOrder;   // ORDER BY items of the rows read, quoted
    QString m_openedCondition;   // their WHERE condition, '?' for the master key
    bool m_openedKeyValid = false;
    QPointer<DetailGroup> m_group;
    bool m_following = false;  // reading the rows of the master's move
};

} // namespace dbkit
