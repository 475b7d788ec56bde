#pragma once
// A drop-down list of the entries of a list dataset (publishers, years...).
// Bound to a field, it shows the entry whose key equals the field and picking
// an entry stores its key in the field (starting the edit as typing would).
// Without a bound field it shows the list's current row, and picking moves
// the list's cursor.
//
// The list is read a batch at a time as it scrolls, never whole to open a
// window. Over a long list (one with a dbkit::ListLookup that is not read to
// its end) a bound box finds the text of its key by that key alone, and
// typing searches the whole list: the letters typed show in the box and the
// list drops down with the entries starting with them (Backspace takes a
// letter back, Enter picks, Esc leaves the entry as it was). An unbound box
// picking an entry found so moves the list's cursor to it, reading the list
// up to there. A short list, read whole with its first batch, behaves as any
// combo box.

#include "dbkit/DataSource.h"
#include "uikit/LookupList.h"

#include <QComboBox>
#include <QPointer>

namespace uikit {

class FieldLink;
class LookupModel;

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

    // The key of the entry shown (null when none) and its text; the text
    // also when the entry's row of the list has not been read.
    QVariant keyValue() const { return m_shownKey; }
    QString shownText() const { return m_shownText; }
    // The letters typed into a search, empty when none is going on.
    QString searchText() const { return m_searching ? m_typed : QString(); }

    // A box of its own: neither bound nor following the list, it shows the
    // key given here and a pick changes only that key (a grid's cell editor,
    // which stores the key itself).
    bool isStandalone() const { return m_standalone; }
    void setStandalone(bool on);
    void setKeyValue(const QVariant& key);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    void showPopup() override;
    void hidePopup() override;

signals:
    // The user chose an entry from the list (after its key went into the
    // field, or the list moved to it); not sent when the box follows the data.
    void picked(const QVariant& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool bound() const;
    dbkit::Dataset* list() const;
    bool searchable() const;
    void attachList();
    void rebuild();
    void showCurrent();
    void pick(int index);
    void search(const QString& typed);
    void endSearch();
    static bool typedText(const QKeyEvent* event);

    FieldLink* m_link;
    QPointer<dbkit::DataSource> m_listSource;
    QString m_keyField;
    QString m_listField;
    LookupModel* m_model;
    QList<QMetaObject::Connection> m_listConnections;
    QVariant m_shownKey;
    QString m_shownText;
    QString m_typed;
    bool m_searching = false;
    int m_searchGeneration = 0;
    QVariant m_ownKey;  // the key of a standalone box
    bool m_standalone = false;
    bool m_readOnly = false;
    bool m_loading = false;
};

} // namespace uikit
