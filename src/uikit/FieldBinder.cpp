/*
 * Carries text between an edit box, reached only through callbacks, and the field of a FieldLink.
 * load() shows the field, typed() checks a change and starts the edit, and updateRecord() stores
 * the pending text. m_loading keeps the binder's own writes to the box from counting as typing.
 */
#include "uikit/FieldBinder.h"

#include "uikit/Application.h"
#include "uikit/FieldInput.h"
#include "uikit/FieldLink.h"

namespace uikit {

FieldBinder::FieldBinder(QObject* parent, Box box)
    : QObject(parent), m_link(new FieldLink(parent)), m_box(std::move(box))
{
    connect(m_link, &FieldLink::reload, this, &FieldBinder::load);
    connect(m_link, &FieldLink::stateChanged, this, &FieldBinder::applyReadOnly);
    connect(m_link, &FieldLink::updateRecord, this, &FieldBinder::updateRecord);
}

void FieldBinder::setReadOnly(bool on)
{
    m_readOnly = on;
    applyReadOnly();
}

void FieldBinder::applyReadOnly()
{
    m_box.setReadOnly(m_readOnly || !m_link->canModify());
}

void FieldBinder::setTextAt(const QString& text, int position)
{
    m_loading = true;
    m_box.setText(text);
    m_box.setCursor(qBound(0, position, int(text.size())));
    m_loading = false;
}

void FieldBinder::load()
{
    m_loading = true;
    m_pending = false;
    if (m_box.prepare)
        m_box.prepare(m_link->field());
    // Unchanged text keeps the cursor (the state changing reloads, too).
    if (const QString shown = m_link->text(); shown != m_box.text()) {
        m_box.setText(shown);
        m_box.setCursor(0);
    }
    m_loading = false;
    // Read back from the box, so that the next change is compared with what it really holds.
    m_accepted = m_box.text();
    applyReadOnly();
}

void FieldBinder::typed()
{
    if (m_loading)
        return;
    const QString text = m_box.text();
    const int position = m_box.cursor();
    if (!FieldInput::accept(m_link->field(), m_accepted, text)) {
        const int extra = int(text.size()) - int(m_accepted.size());
        // Typing x after 12 gives position 3 and extra 1, so the cursor returns to 2. A deletion
        // has a negative extra, which counts as 0.
        setTextAt(m_accepted, position - qMax(extra, 0));
        return;
    }
    bool editing = false;
    guarded([&] { editing = !m_readOnly && m_link->edit(); });
    if (!editing) {
        // The refused keystroke is undone; the cursor stays where it was.
        const int extra = int(text.size()) - int(m_link->text().size());
        load();
        m_box.setCursor(qBound(0, position - qMax(extra, 0), int(m_box.text().size())));
        return;
    }
    // Starting the edit may have shown the field again; the keystroke stays.
    if (m_box.text() != text)
        setTextAt(text, position);
    // Set after edit(), since a reload during it runs load(), which resets both members.
    m_accepted = text;
    m_pending = true;
}

void FieldBinder::updateRecord()
{
    if (!m_pending || !m_link->field())
        return;
    // When the edit is refused, load() drops the pending text and shows the field again.
    if (!m_link->edit()) {
        load();
        return;
    }
    m_link->setText(m_box.text());
    // Cleared last: if setText() throws, the text stays pending.
    m_pending = false;
}

bool FieldBinder::revert()
{
    if (!m_pending)
        return false;
    load();
    return true;
}

} // namespace uikit
