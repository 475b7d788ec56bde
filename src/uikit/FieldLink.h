#pragma once
// What a single-field control knows of its data: the data source, the field
// by name, and when to show the value anew. The field is looked up by name
// on each use, because a dataset makes new default fields when it reopens.

#include "dbkit/DataSource.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace uikit {

class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject* parent = nullptr);

    dbkit::DataSource* dataSource() const { return m_source; }
    void setDataSource(dbkit::DataSource* source);
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);

    dbkit::Dataset* dataset() const;
    // The bound field of the open dataset; nullptr when closed or unknown.
    dbkit::Field* field() const;
    bool editing() const;
    // True when the user may change the field (now or after edit()).
    bool canModify() const;
    // Before the control changes the field: true when the row is (now) being
    // edited. Starts editing only when the data source's autoEdit allows.
    // Errors of starting the edit propagate.
    bool edit();

    // The text a control shows and edits for the field ("" without one).
    QString text() const;
    // Writes text typed by the user. An empty text writes null, as the
    // librarian's empty box means "no value" (a required column then
    // refuses it). Throws dbkit::Error for text the field cannot read.
    void setText(const QString& text);

signals:
    // Show the field's value again (moved, reopened, posted, cancelled, the
    // field set by someone else); pending text is dropped.
    void reload();
    void stateChanged();
    // Posting begins: write pending text into the field now.
    void updateRecord();

private:
    void attach();

    QPointer<dbkit::DataSource> m_source;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace uikit
