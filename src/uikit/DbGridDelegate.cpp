#include "uikit/DbGridDelegate.h"

#include "dbkit/Dataset.h"
#include "uikit/DatasetModel.h"
#include "uikit/FieldInput.h"
#include "uikit/Look.h"
#include "uikit/LookupList.h"

#include <QComboBox>
#include <QLineEdit>

namespace uikit {

namespace {

// The editor's last text that fitted its field.
const char* const kAccepted = "shelfwiseAccepted";

const dbkit::Field* fieldOf(const QModelIndex& index)
{
    const auto* model = qobject_cast<const DatasetModel*>(index.model());
    return model ? model->field(index.column()) : nullptr;
}

} // namespace

DbGridDelegate::DbGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* DbGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const dbkit::Field* f = fieldOf(index);
    QWidget* editor = nullptr;
    if (f && f->isLookup()) {
        auto* box = new QComboBox(parent);
        Look::applyComboBox(box);
        for (const LookupEntry& e :
             LookupList::read(f->lookupDataset(), f->lookupKeyFields().value(0), f->lookupResultField()))
            box->addItem(e.text, e.key);
        auto* self = const_cast<DbGridDelegate*>(this);
        // A pick is a finished choice: store it now, as the list closes.
        connect(box, &QComboBox::activated, self, [self, box] { emit self->commitData(box); });
        editor = box;
    } else {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        FieldInput::applyTo(line, f);
        auto* self = const_cast<DbGridDelegate*>(this);
        // The check comes before the grid hears of the change, so a refused
        // text never starts an edit.
        connect(line, &QLineEdit::textEdited, self, [self, line, f](const QString& text) {
            const QString before = line->property(kAccepted).toString();
            if (!FieldInput::accept(f, before, text)) {
                const int position = line->cursorPosition() - qMax(0, int(text.size() - before.size()));
                line->setText(before);
                line->setCursorPosition(qBound(0, position, int(before.size())));
                return;
            }
            line->setProperty(kAccepted, text);
            emit self->edited(line);
        });
        editor = line;
    }
    Q_UNUSED(option);
    m_editor = editor;
    m_index = index;
    return editor;
}

void DbGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const QVariant key = index.data(DatasetModel::KeyRole);
        int found = -1;
        for (int i = 0; i < box->count() && found < 0; ++i)
            if (LookupList::sameKey(box->itemData(i), key))
                found = i;
        box->setCurrentIndex(found);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(index.data(Qt::EditRole).toString());
        line->setProperty(kAccepted, line->text());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void DbGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentData(), DatasetModel::KeyRole);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void DbGridDelegate::revert(QWidget* editor) const
{
    if (editor == m_editor && m_index.isValid())
        setEditorData(editor, m_index);
}

void DbGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (editor == m_editor) {
        m_editor = nullptr;
        m_index = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

} // namespace uikit
