/*
 * Edits one field's text through a FieldLink: load() copies the field into the box, typed() checks
 * a change and starts the edit, and updateRecord() writes the text back on focus loss or when the
 * link asks. The box's own setPlainText() calls fire textChanged too, so m_loading is set around
 * them to make typed() ignore them. m_accepted holds the last text let through, and m_pending
 * tells that the field has not yet received what was typed.
 */
#include "uikit/DbMemo.h"

#include "dbkit/DataSource.h"
#include "uikit/Application.h"
#include "uikit/FieldInput.h"
#include "uikit/FieldLink.h"

#include <QKeyEvent>
#include <QTextCursor>

namespace uikit {

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent), m_link(new FieldLink(this))
{
    // Tab leaves the memo, as in the other boxes of a form.
    setTabChangesFocus(true);
    connect(m_link, &FieldLink::reload, this, &DbMemo::load);
    connect(m_link, &FieldLink::stateChanged, this, &DbMemo::applyReadOnly);
    connect(m_link, &FieldLink::updateRecord, this, &DbMemo::updateRecord);
    connect(this, &QPlainTextEdit::textChanged, this, &DbMemo::typed);
    load();
}

dbkit::DataSource* DbMemo::dataSource() const { return m_link->dataSource(); }
void DbMemo::setDataSource(dbkit::DataSource* source) { m_link->setDataSource(source); }
QString DbMemo::fieldName() const { return m_link->fieldName(); }
void DbMemo::setFieldName(const QString& name) { m_link->setFieldName(name); }
dbkit::Field* DbMemo::field() const { return m_link->field(); }

void DbMemo::setReadOnly(bool on)
{
    m_readOnly = on;
    applyReadOnly();
}

void DbMemo::applyReadOnly()
{
    QPlainTextEdit::setReadOnly(m_readOnly || !m_link->canModify());
}

void DbMemo::load()
{
    m_loading = true;
    m_pending = false;
    if (const QString shown = m_link->text(); shown != toPlainText())
        setPlainText(shown);
    m_loading = false;
    m_accepted = toPlainText();
    applyReadOnly();
}

void DbMemo::typed()
{
    if (m_loading)
        return;
    const QString text = toPlainText();
    const int position = textCursor().position();
    if (!FieldInput::accept(m_link->field(), m_accepted, text)) {
        // The cursor steps back by the refused length: typing x after the a of "abc" gives "axbc"
        // with the cursor at 2, extra is 1, and it lands at 1. A shorter text makes extra
        // negative, which counts as 0.
        const int extra = int(text.size()) - int(m_accepted.size());
        m_loading = true;
        setPlainText(m_accepted);
        QTextCursor cursor = textCursor();
        cursor.setPosition(qBound(0, position - qMax(extra, 0), int(m_accepted.size())));
        setTextCursor(cursor);
        m_loading = false;
        return;
    }
    bool editing = false;
    // editing stays false when edit() refuses or throws, and the change is then undone from the
    // field.
    guarded([&] { editing = !m_readOnly && m_link->edit(); });
    if (!editing) {
        const int extra = int(text.size()) - int(m_link->text().size());
        load();
        QTextCursor cursor = textCursor();
        cursor.setPosition(qBound(0, position - qMax(extra, 0), int(toPlainText().size())));
        setTextCursor(cursor);
        return;
    }
    // Starting the edit can fire reload, and load() then puts the field's text over the one just
    // typed, so the typed text is restored here.
    if (toPlainText() != text) {
        m_loading = true;
        setPlainText(text);
        QTextCursor cursor = textCursor();
        cursor.setPosition(qMin(position, int(text.size())));
        setTextCursor(cursor);
        m_loading = false;
    }
    m_accepted = text;
    m_pending = true;
}

void DbMemo::updateRecord()
{
    if (!m_pending || !m_link->field())
        return;
    if (!m_link->edit()) {
        load();
        return;
    }
    m_link->setText(toPlainText());
    // Cleared only after setText(), so text whose write throws stays pending.
    m_pending = false;
}

void DbMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    guarded([this] { updateRecord(); });
}

void DbMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_pending) {
        load();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace uikit
