/*
 * Keeps a text box and its field in step through a FieldLink. A keystroke goes through typed(),
 * which checks it, starts the edit and marks the text pending; updateRecord() later writes pending
 * text into the field. load() goes the other way and gives up whatever was pending. While
 * m_loading is set, typed() ignores changes.
 */
#include "uikit/DbEdit.h"

#include "dbkit/DataSource.h"
#include "uikit/Application.h"
#include "uikit/FieldInput.h"
#include "uikit/FieldLink.h"

#include <QKeyEvent>

namespace uikit {

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::reload, this, &DbEdit::load);
    connect(m_link, &FieldLink::stateChanged, this, &DbEdit::applyReadOnly);
    connect(m_link, &FieldLink::updateRecord, this, &DbEdit::updateRecord);
    // textEdited() follows the user's input but not setText(), so showing a value does not start
    // an edit.
    connect(this, &QLineEdit::textEdited, this, &DbEdit::typed);
    load();
}

dbkit::DataSource* DbEdit::dataSource() const { return m_link->dataSource(); }
void DbEdit::setDataSource(dbkit::DataSource* source) { m_link->setDataSource(source); }
QString DbEdit::fieldName() const { return m_link->fieldName(); }
void DbEdit::setFieldName(const QString& name) { m_link->setFieldName(name); }
dbkit::Field* DbEdit::field() const { return m_link->field(); }

void DbEdit::setReadOnly(bool on)
{
    m_readOnly = on;
    applyReadOnly();
}

void DbEdit::applyReadOnly()
{
    // The caller's flag is kept apart from the widget's, so a field that becomes modifiable does
    // not unlock a box set read-only.
    QLineEdit::setReadOnly(m_readOnly || !m_link->canModify());
}

void DbEdit::load()
{
    m_loading = true;
    m_pending = false;
    const dbkit::Field* f = m_link->field();
    FieldInput::applyTo(this, f);
    // Unchanged text keeps the cursor (the state changing reloads, too).
    if (const QString shown = m_link->text(); shown != text()) {
        setText(shown);
        setCursorPosition(0);
    }
    m_loading = false;
    m_accepted = text();
    applyReadOnly();
}

void DbEdit::typed()
{
    if (m_loading)
        return;
    const QString text = this->text();
    const int position = cursorPosition();
    if (!FieldInput::accept(m_link->field(), m_accepted, text)) {
        // If "12x" is refused after "12", extra is 1 and the cursor goes from 3 back to 2. A
        // refused deletion makes extra negative, which counts as 0.
        const int extra = int(text.size()) - int(m_accepted.size());
        m_loading = true;
        setText(m_accepted);
        setCursorPosition(qBound(0, position - qMax(extra, 0), int(m_accepted.size())));
        m_loading = false;
        return;
    }
    bool editing = false;
    guarded([&] { editing = !m_readOnly && m_link->edit(); });
    if (!editing) {
        // The refused keystroke is undone; the cursor stays where it was.
        const int extra = int(text.size()) - int(m_link->text().size());
        load();
        setCursorPosition(qBound(0, position - qMax(extra, 0), int(this->text().size())));
        return;
    }
    // Starting the edit may have shown the field again; the keystroke stays.
    if (this->text() != text) {
        m_loading = true;
        setText(text);
        setCursorPosition(position);
        m_loading = false;
    }
    // Both are set after edit(), because a reload during it runs load(), which clears the pending
    // mark.
    m_accepted = text;
    m_pending = true;
}

void DbEdit::updateRecord()
{
    if (!m_pending || !m_link->field())
        return;
    if (!m_link->edit()) {
        load();
        return;
    }
    // If this throws, the next line is skipped, so a failed write does not itself clear the mark.
    m_link->setText(text());
    m_pending = false;
}

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    guarded([this] { updateRecord(); });
}

void DbEdit::keyPressEvent(QKeyEvent* event)
{
    // Esc is used up here only while typed text waits; otherwise the base class gets it.
    if (event->key() == Qt::Key_Escape && m_pending) {
        load();
        selectAll();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace uikit
