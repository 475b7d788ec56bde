/*
 * Stands in for the real dialogs during a test: the constructor makes this object the current
 * Dialogs instance and the destructor hands the place back. A question notes its call first, then
 * takes the oldest answer from its own queue. With that queue empty it falls back to no or cancel,
 * so nothing here waits for a user.
 */
#include "uikit/ScriptedDialogs.h"

namespace uikit {

// setInstance() hands back the instance it replaces, so nested doubles must be destroyed in
// reverse order of creation, as scopes do.
ScriptedDialogs::ScriptedDialogs() : m_previous(Dialogs::setInstance(this)) {}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::setInstance(m_previous);
}

QList<ScriptedDialogs::Call> ScriptedDialogs::calls(Kind kind) const
{
    QList<Call> result;
    for (const Call& call : m_calls)
        if (call.kind == kind)
            result << call;
    return result;
}

void ScriptedDialogs::clear()
{
    m_calls.clear();
    m_confirms.clear();
    m_files.clear();
    m_saveFiles.clear();
    m_passwords.clear();
}

void ScriptedDialogs::message(QWidget*, const QString& caption, const QString& text)
{
    m_calls << Call{Kind::Message, caption, text};
}

void ScriptedDialogs::error(QWidget*, const QString& caption, const QString& text)
{
    m_calls << Call{Kind::Error, caption, text};
}

bool ScriptedDialogs::confirm(QWidget*, const QString& caption, const QString& text)
{
    m_calls << Call{Kind::Confirm, caption, text};
    return m_confirms.isEmpty() ? false : m_confirms.dequeue();
}

QString ScriptedDialogs::saveFile(QWidget*, const QString& caption, const QString& filter, const QString&)
{
    m_calls << Call{Kind::SaveFile, caption, filter};
    return m_saveFiles.isEmpty() ? QString() : m_saveFiles.dequeue();
}

QString ScriptedDialogs::openFile(QWidget*, const QString& caption, const QString& filter, const QString&)
{
    m_calls << Call{Kind::OpenFile, caption, filter};
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

std::optional<QString> ScriptedDialogs::password(QWidget*, const QString& databaseName,
                                                 const QString& userName)
{
    m_calls << Call{Kind::Password, databaseName, userName};
    // A queued nullopt and an empty queue both read as cancel.
    return m_passwords.isEmpty() ? std::nullopt : m_passwords.dequeue();
}

std::optional<Dialogs::Login> ScriptedDialogs::login(QWidget* parent, const QString& databaseName,
                                                     const QString& userName)
{
    // Checked before recording, so the fallback adds no Login entry here.
    if (m_logins.isEmpty())
        return Dialogs::login(parent, databaseName, userName);
    m_calls << Call{Kind::Login, databaseName, userName};
    return m_logins.dequeue();
}

} // namespace uikit
