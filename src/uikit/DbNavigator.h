#pragma once
// A row of buttons that move through, edit and refresh the dataset of a data
// source. Each button has a hint (Russian defaults; windows set their own
// texts), a callback runs before every action and may throw to stop it, and
// deleting asks "Удалить запись?" first. Buttons are enabled by the state of
// the dataset: no moving up at the first row, no posting outside an edit.

#include "dbkit/DataSource.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;

namespace uikit {

class DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100,
        Refresh = 0x200,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    static constexpr int ButtonCount = 10;
    static Buttons allButtons() { return Buttons(0x3FF); }
    // The buttons in display order.
    static QList<Button> order();
    static QString defaultHint(Button button);

    explicit DbNavigator(QWidget* parent = nullptr);

    dbkit::DataSource* dataSource() const { return m_source; }
    void setDataSource(dbkit::DataSource* source);

    Buttons visibleButtons() const { return m_visible; }
    void setVisibleButtons(Buttons buttons);

    QString hint(Button button) const;
    void setHint(Button button, const QString& text);

    // Runs before the action of every button; throwing stops the action
    // (Abort stops it silently, anything else is shown as an error).
    using BeforeAction = std::function<void(Button)>;
    void setBeforeAction(BeforeAction callback) { m_beforeAction = std::move(callback); }

    // On (default): Delete asks "Удалить запись?" and deletes only on yes.
    bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool on) { m_confirmDelete = on; }

    QToolButton* button(Button button) const;
    // What a click on the button does; errors propagate (a click shows them).
    void doAction(Button button);

signals:
    // After a button's action was carried out.
    void clicked(uikit::DbNavigator::Button button);

private:
    static int indexOf(Button button);
    dbkit::Dataset* dataset() const;
    void attach();
    void updateButtons();
    void focusNewRow();

    QPointer<dbkit::DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QList<QToolButton*> m_buttons;  // in order()
    Buttons m_visible = allButtons();
    BeforeAction m_beforeAction;
    bool m_confirmDelete = true;
};

} // namespace uikit

Q_DECLARE_OPERATORS_FOR_FLAGS(uikit::DbNavigator::Buttons)
