#pragma once
// What a look-up box drops down: either the rows of its list dataset, read a
// batch at a time as the list scrolls, or the entries a typed search found,
// also a batch at a time. Row n of the list form is row n of the dataset, so
// a box without a bound field can move the list's cursor by it.

#include "uikit/LookupList.h"

#include <QAbstractListModel>
#include <QPointer>

#include <functional>

namespace dbkit {
class Dataset;
class Field;
}

namespace uikit {

class LookupModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LookupModel(QObject* parent = nullptr);

    // Rows read at a time (the list's first batch is read when it is shown).
    static int batchSize();
    static void setBatchSize(int rows);

    // The rows of `list` (nothing while it is closed or lacks the fields).
    void showList(dbkit::Dataset* list, const QString& keyField, const QString& textField);
    // Found entries; `more(limit)` finds up to `limit` from the start again
    // (the first ones unchanged) when the view wants more.
    using Finder = std::function<QList<LookupEntry>(int limit)>;
    void showFound(const Finder& find);
    bool showsList() const { return m_find == nullptr; }

    LookupEntry entry(int row) const;
    // Row of the entry with `key` among the rows read so far, -1 if none.
    int rowOf(const QVariant& key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

private:
    void detach();
    void reset();
    void appended(int first, int last);
    void changed(int row);
    bool listReady() const;

    QPointer<dbkit::Dataset> m_list;
    QString m_keyName;
    QString m_textName;
    const dbkit::Field* m_key = nullptr;
    const dbkit::Field* m_text = nullptr;
    int m_rows = 0;  // list rows announced to views
    LookupIndex m_index;
    QList<QMetaObject::Connection> m_connections;

    Finder m_find;
    QList<LookupEntry> m_found;
    bool m_foundAll = true;
};

} // namespace uikit
