/*
 * Joins a line edit to a FieldBinder, which reaches the box through the callbacks given to it and
 * holds the link to the data source and field. User typing goes to the binder through textEdited;
 * leaving the box asks the binder to write the field, and Esc asks it to revert.
 */
#include "uikit/DbEdit.h"

#include "dbkit/DataSource.h"
#include "uikit/Application.h"
#include "uikit/FieldBinder.h"
#include "uikit/FieldInput.h"
#include "uikit/FieldLink.h"

#include <QKeyEvent>

namespace uikit {

// The read-only callback names QLineEdit::setReadOnly because the class's own setReadOnly calls
// the binder, so an unqualified call would lead back there.
DbEdit::DbEdit(QWidget* parent)
    : QLineEdit(parent),
      m_binder(new FieldBinder(this, {
                                         [this] { return text(); },
                                         [this](const QString& shown) { setText(shown); },
                                         [this] { return cursorPosition(); },
                                         [this](int position) { setCursorPosition(position); },
                                         [this](bool on) { QLineEdit::setReadOnly(on); },
                                         [this](const dbkit::Field* f) { FieldInput::applyTo(this, f); },
                                     }))
{
    // textEdited, unlike textChanged, stays silent on setText(), so text the binder shows is not
    // taken for typing.
    connect(this, &QLineEdit::textEdited, m_binder, &FieldBinder::typed);
    m_binder->load();
}

dbkit::DataSource* DbEdit::dataSource() const { return m_binder->link()->dataSource(); }
void DbEdit::setDataSource(dbkit::DataSource* source) { m_binder->link()->setDataSource(source); }
QString DbEdit::fieldName() const { return m_binder->link()->fieldName(); }
void DbEdit::setFieldName(const QString& name) { m_binder->link()->setFieldName(name); }
dbkit::Field* DbEdit::field() const { return m_binder->link()->field(); }

bool DbEdit::isReadOnly() const { return m_binder->isReadOnly(); }
void DbEdit::setReadOnly(bool on) { m_binder->setReadOnly(on); }
bool DbEdit::isPending() const { return m_binder->isPending(); }
void DbEdit::updateRecord() { m_binder->updateRecord(); }

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // updateRecord() can throw dbkit::Error, which must not escape into Qt's event loop.
    guarded([this] { updateRecord(); });
}

void DbEdit::keyPressEvent(QKeyEvent* event)
{
    // A revert consumes Esc; otherwise QLineEdit passes it to the parent, where it may close a
    // dialog.
    if (event->key() == Qt::Key_Escape && m_binder->revert()) {
        selectAll();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace uikit
