#pragma once
// A drop-down list of the entries of a list dataset (publishers, years...).
// Bound to a field, it shows the entry whose key equals the field and picking
// an entry stores its key in the field (starting the edit as typing would).
// Without a bound field it shows the list's current row, and picking moves
// the list's cursor.

#include "dbkit/DataSource.h"
#include "uikit/LookupList.h"

#include <QComboBox>
#include <QPointer>

class QStringListModel;

namespace uikit {

class FieldLink;

class DbLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DbLookupComboBox(QWidget* parent = nullptr);

    // The bound row and field (the key column of that row, e.g. CODE_PUBLISHING).
    dbkit::DataSource* dataSource() const;
    void setDataSource(dbkit::DataSource* source);
    QString fieldName() const;
    void setFieldName(const QString& name);
    dbkit::Field* field() const;

    // The list: its data source, the key field and the field shown.
    dbkit::DataSource* listSource() const { return m_listSource; }
    void setListSource(dbkit::DataSource* source);
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString& name);
    QString listField() const { return m_listField; }
    void setListField(const QString& name);

    // The key of the entry shown (null when none).
    QVariant keyValue() const;

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

signals:
    // The user chose an entry from the list (after its key went into the
    // field, or the list moved to it); not sent when the box follows the data.
    void picked(const QVariant& key);

private:
    bool bound() const;
    void attachList();
    void rebuild();
    void showCurrent();
    void pick(int index);

    FieldLink* m_link;
    QPointer<dbkit::DataSource> m_listSource;
    QString m_keyField;
    QString m_listField;
    QList<LookupEntry> m_entries;
    LookupIndex m_index;
    QStringListModel* m_texts;
    QList<QMetaObject::Connection> m_listConnections;
    bool m_readOnly = false;
    bool m_loading = false;
};

} // namespace uikit
