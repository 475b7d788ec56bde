#pragma once
// Cell editors of DbGrid: a line edit for plain fields, a drop-down list of
// the look-up list for look-up fields (picking an entry stores its key at
// once). Remembers the editor that is open, so the grid can write it into
// the field when the row is posted while the editor still has the focus.

#include <QPointer>
#include <QStyledItemDelegate>

namespace uikit {

class DbGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DbGridDelegate(QObject* parent = nullptr);

    // The editor open now (nullptr when none) and its cell.
    QWidget* openEditor() const { return m_editor; }
    QModelIndex openIndex() const { return m_index; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // Puts the editor back to the cell's value (typing was refused).
    void revert(QWidget* editor) const;

signals:
    // The user changed the text of a line editor: the row must be editing.
    void edited(QWidget* editor);

private:
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_index;
};

} // namespace uikit
