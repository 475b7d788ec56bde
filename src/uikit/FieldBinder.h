#pragma once
// The link of a text box to its field, shared by the edit box and the memo:
// the field's value shown anew as the row moves or changes; typing that
// edits only where the data source allows it (autoEdit), the keystroke
// undone where it does not; text the column cannot hold refused; typed text
// kept pending until the box loses focus or the row is posted; Esc taking
// the field's value back; and the box read-only when it or its field is.

#include <QObject>
#include <QString>

#include <functional>

namespace dbkit {
class Field;
} // namespace dbkit

namespace uikit {

class FieldLink;

class FieldBinder : public QObject {
    Q_OBJECT
public:
    // What the binder does to its box.
    struct Box {
        std::function<QString()> text;
        std::function<void(const QString&)> setText;
        std::function<int()> cursor;
        std::function<void(int)> setCursor;
        // The box's own read-only state.
        std::function<void(bool)> setReadOnly;
        // Before the field's value is shown (may be empty).
        std::function<void(const dbkit::Field*)> prepare;
    };

    FieldBinder(QObject* parent, Box box);

    FieldLink* link() const { return m_link; }

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    bool isPending() const { return m_pending; }
    // Writes pending text into the field (throws dbkit::Error).
    void updateRecord();

    // Shows the field's value; pending text is dropped.
    void load();
    // The user changed the box's text.
    void typed();
    // Esc: the field's value back. False when nothing was pending.
    bool revert();

private:
    void applyReadOnly();
    void setTextAt(const QString& text, int position);

    FieldLink* m_link;
    Box m_box;
    QString m_accepted;  // the text before the change being checked
    bool m_readOnly = false;
    bool m_pending = false;
    bool m_loading = false;
};

} // namespace uikit
