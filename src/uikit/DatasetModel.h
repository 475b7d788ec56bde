#pragma once
// A table model over the dataset of a data source, one column per grid column
// (or per visible field when no columns are given). Rows come from the
// dataset's row cache and are fetched on demand (canFetchMore/fetchMore), so
// a view over a million rows reads only what it shows.
//
// The dataset announces its changes after making them; the model keeps its
// own row count and replays each change to the views as the matching
// begin/end pair.

#include "dbkit/DataSource.h"
#include "uikit/DbGridColumn.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace uikit {

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // EditRole carries the text; KeyRole the key of a look-up column.
    enum Role { KeyRole = Qt::UserRole + 1 };
    static constexpr int FetchBatch = 100;

    explicit DatasetModel(QObject* parent = nullptr);

    dbkit::DataSource* dataSource() const { return m_source; }
    void setDataSource(dbkit::DataSource* source);
    dbkit::Dataset* dataset() const;

    // Empty: every visible field of the open dataset.
    QList<DbGridColumn> columns() const { return m_columns; }
    void setColumns(const QList<DbGridColumn>& columns);
    // The grid column shown at `column` (the field's name when automatic).
    DbGridColumn column(int column) const;
    dbkit::Field* field(int column) const;

    // Whether cells may be edited at all (the grid's editing option).
    bool editable() const { return m_editable; }
    void setEditable(bool on) { m_editable = on; }

    // True while the model replays a change of the dataset's rows; a view
    // must not move the dataset's cursor in answer to the moves this makes.
    bool replaying() const { return m_replaying; }
    // True while the rows being inserted are rows read into the dataset's
    // gap (see Dataset::hasGap), not rows added by the user.
    bool fillingGap() const { return m_fillingGap; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the cell's field when the cell is in the dataset's current row
    // (the view keeps that row current; other rows are refused). Starts editing only as the data source allows; a
    // value equal to the field's leaves the row untouched. Errors go to the
    // application's error handler (false is returned).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A replayed change of the rows is over: views align with the cursor.
    void rowsReplayed();
    // The row indicator (the current row's header decoration) went from row
    // `from` to row `to` (-1: none), or its mark changed with the dataset's
    // state; only those header sections change.
    void indicatorMoved(int from, int to);

private:
    void attach();
    void reset();
    void fetched(int first, int last);
    void inserted(int row);
    void removed(int row);
    void rowChanged(int row);
    void allRowsChanged();
    void fillGapSoon(int row) const;
    void followIndicator();
    int liveRowCount() const;
    QString fieldNameAt(int column) const;

    QPointer<dbkit::DataSource> m_source;
    QPointer<dbkit::Dataset> m_dataset;
    QList<QMetaObject::Connection> m_connections;
    QList<DbGridColumn> m_columns;
    QStringList m_autoFields;  // when m_columns is empty
    int m_rows = 0;
    int m_indicatorRow = -1;
    bool m_editable = true;
    bool m_replaying = false;
    bool m_initialFetch = false;
    mutable bool m_gapFillPending = false;
    bool m_fillingGap = false;
};

} // namespace uikit
