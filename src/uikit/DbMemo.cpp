/*
 * A text editor that leaves its field handling to a FieldBinder. The constructor gives the binder
 * callbacks for the text, the cursor and the read-only state, and textChanged tells it of changes.
 * Typed text stays pending until focus loss or the link's update request writes it, or Esc drops
 * it.
 */
#include "uikit/DbMemo.h"

#include "dbkit/DataSource.h"
#include "uikit/Application.h"
#include "uikit/FieldBinder.h"
#include "uikit/FieldLink.h"

#include <QKeyEvent>
#include <QTextCursor>

namespace uikit {

// The read-only callback names the base class because the memo's own setReadOnly() goes to the
// binder, which would call the callback again without end.
DbMemo::DbMemo(QWidget* parent)
    : QPlainTextEdit(parent),
      m_binder(new FieldBinder(this, {
                                         [this] { return toPlainText(); },
                                         [this](const QString& shown) { setPlainText(shown); },
                                         [this] { return textCursor().position(); },
                                         [this](int position) {
                                             // textCursor() returns a copy, so the move takes
                                             // effect only through setTextCursor().
                                             QTextCursor cursor = textCursor();
                                             cursor.setPosition(position);
                                             setTextCursor(cursor);
                                         },
                                         [this](bool on) { QPlainTextEdit::setReadOnly(on); },
                                         {},
                                     }))
{
    // Tab leaves the memo, as in the other boxes of a form.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, m_binder, &FieldBinder::typed);
    m_binder->load();
}

dbkit::DataSource* DbMemo::dataSource() const { return m_binder->link()->dataSource(); }
void DbMemo::setDataSource(dbkit::DataSource* source) { m_binder->link()->setDataSource(source); }
QString DbMemo::fieldName() const { return m_binder->link()->fieldName(); }
void DbMemo::setFieldName(const QString& name) { m_binder->link()->setFieldName(name); }
dbkit::Field* DbMemo::field() const { return m_binder->link()->field(); }

bool DbMemo::isReadOnly() const { return m_binder->isReadOnly(); }
void DbMemo::setReadOnly(bool on) { m_binder->setReadOnly(on); }
bool DbMemo::isPending() const { return m_binder->isPending(); }
void DbMemo::updateRecord() { m_binder->updateRecord(); }

void DbMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    guarded([this] { updateRecord(); });
}

void DbMemo::keyPressEvent(QKeyEvent* event)
{
    // revert() returns true only when typed text was pending; otherwise Esc goes on to the editor
    // like other keys.
    if (event->key() == Qt::Key_Escape && m_binder->revert())
        return;
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace uikit
