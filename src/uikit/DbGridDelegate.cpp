#include "uikit/DbGridDelegate.h"

#include "dbkit/DataSource.h"
#include "dbkit/Dataset.h"
#include "uikit/DatasetModel.h"
#include "uikit/DbLookupComboBox.h"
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
        // The look-up box reads a long list a batch at a time and searches it
        // as one types, so a cell over two hundred thousand authors opens at once.
        auto* box = new DbLookupComboBox(parent);
        box->setStandalone(true);
        box->setListSource(new dbkit::DataSource(f->lookupDataset(), box));
        box->setKeyField(f->lookupKeyFields().value(0));
        box->setListField(f->lookupResultField());
        auto* self = const_cast<DbGridDelegate*>(this);
        // A pick is a finished choice: store it now, as the list closes.
        connect(box, &DbLookupComboBox::picked, self, [self, box] { emit self->commitData(box); });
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
    if (auto* box = qobject_cast<DbLookupComboBox*>(editor)) {
        box->setKeyValue(index.data(DatasetModel::KeyRole));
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
    if (auto* box = qobject_cast<DbLookupComboBox*>(editor)) {
        // An entry chosen in the list, or the one shown (its row perhaps not read).
        const QVariant key = box->currentIndex() >= 0 ? box->currentData() : box->keyValue();
        if (key.isValid() && !key.isNull())
            model->setData(index, key, DatasetModel::KeyRole);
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
