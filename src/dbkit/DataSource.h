#pragma once
// The link between one dataset and the controls bound to it: relays the
// dataset's changes as a few signals and decides whether typing into a
// control may start editing (autoEdit).

#include "dbkit/Dataset.h"

#include <QObject>
#include <QPointer>

namespace dbkit {

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    explicit DataSource(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    void setDataset(Dataset* dataset);

    // On (default): edit() starts editing a browsed row.
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }
    // A disabled source shows its controls as inactive and relays nothing.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

    // Inactive when there is no dataset or the source is disabled.
    DatasetState state() const;
    // A walk (a report, an export) is moving the dataset's cursor: controls
    // need not show each step.
    bool walking() const { return m_dataset && m_dataset->walking(); }

    // What a control calls before changing a field: true when the dataset is
    // (now) in Edit or Insert state. In browse state it starts editing only
    // with autoEdit on, else returns false. Errors of Dataset::edit() (read-only
    // query, a throwing beforeEdit) propagate.
    bool edit();

signals:
    // The current record as a whole changed: moved, opened, closed, refreshed,
    // posted, cancelled, or look-up values changed. Controls reload.
    void dataChanged();
    // One field of the current record changed (nullptr: any field).
    void recordChanged(dbkit::Field* field);
    void stateChanged();
    // The cursor moved to another row (-1: none).
    void scrolled(int row);
    // Posting begins: controls write their pending text into the fields now.
    void updateRecord();
    // The source now relays another dataset (or none).
    void datasetChanged();
    // The last walk over the dataset ended (see WalkScope). Controls that
    // skip the walk's moves (they test walking()) show the current row now;
    // details follow every move and need not listen.
    void walkEnded();

private:
    void attach();

    QPointer<Dataset> m_dataset;
    bool m_autoEdit = true;
    bool m_enabled = true;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace dbkit
