#pragma once
// The one door to every modal interaction of the program. Code above the
// data layer asks Dialogs::instance() instead of building message boxes, so
// that tests can install a scripted double (ScriptedDialogs) and never wait
// for a box that nobody will close.

#include <QString>

#include <optional>

class QWidget;

namespace uikit {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message with an OK button only.
    virtual void message(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The standard error box (an error icon, OK only).
    virtual void error(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A yes/no question; true for yes.
    virtual bool confirm(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The same where a slip of Enter must not say yes: "Нет" is the default.
    virtual bool confirmNo(QWidget* parent, const QString& caption, const QString& text)
    {
        return confirm(parent, caption, text);
    }
    // Asks for an existing file to open. `filter` is a Qt name filter
    // ("Bitmaps (*.bmp)") or the Windows form ("Bitmaps (*.bmp)|*.bmp"); empty
    // means any file. Returns the chosen path, or an empty text on cancel.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& filter,
                             const QString& directory = QString()) = 0;
    // Asks where to write a new file; same filters as openFile. Returns the
    // chosen path, or an empty text on cancel.
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& filter,
                             const QString& directory = QString()) = 0;
    // The login dialog: shows the database name, offers the user name and
    // asks for the password. nullopt when the user cancels.
    virtual std::optional<QString> password(QWidget* parent, const QString& databaseName,
                                            const QString& userName) = 0;

    // The dialogs in use: the standard (real) ones unless a double is installed.
    static Dialogs& instance();
    // Installs `dialogs` (not owned; nullptr returns to the standard ones).
    // Returns the previously installed double, or nullptr.
    static Dialogs* setInstance(Dialogs* dialogs);
};

} // namespace uikit
