#pragma once
// The test double of Dialogs: installs itself while it lives, records every
// call and answers from queues filled by the test. A question nobody scripted
// gets the cautious answer (no, cancel), so a forgotten answer shows up as a
// failed check rather than a hung test.

#include "uikit/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>

namespace uikit {

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, Error, Confirm, OpenFile, Password, SaveFile, Login };
    struct Call {
        Kind kind;
        QString caption;   // the database name for Password and Login
        QString text;      // the filter for OpenFile, the user name offered for Password and Login
    };

    ScriptedDialogs();   // installs itself
    ~ScriptedDialogs() override;  // puts back what was installed before

    // Queued answers, used first in first out.
    void answerConfirm(bool yes) { m_confirms.enqueue(yes); }
    void answerOpenFile(const QString& path) { m_files.enqueue(path); }
    void answerSaveFile(const QString& path) { m_saveFiles.enqueue(path); }
    void answerPassword(const std::optional<QString>& password) { m_passwords.enqueue(password); }
    // A login answered with a user name of its own; without one queued, a
    // login is answered by the password queue with the name offered.
    void answerLogin(const std::optional<Login>& login) { m_logins.enqueue(login); }

    const QList<Call>& calls() const { return m_calls; }
    // The calls of one kind, in order.
    QList<Call> calls(Kind kind) const;
    int count(Kind kind) const { return int(calls(kind).size()); }
    void clear();

    void message(QWidget* parent, const QString& caption, const QString& text) override;
    void error(QWidget* parent, const QString& caption, const QString& text) override;
    bool confirm(QWidget* parent, const QString& caption, const QString& text) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& directory) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& directory) override;
    std::optional<QString> password(QWidget* parent, const QString& databaseName,
                                    const QString& userName) override;
    std::optional<Login> login(QWidget* parent, const QString& databaseName, const QString& userName) override;

private:
    Dialogs* m_previous;
    QList<Call> m_calls;
    QQueue<bool> m_confirms;
    QQueue<QString> m_files;
    QQueue<QString> m_saveFiles;
    QQueue<std::optional<QString>> m_passwords;
    QQueue<std::optional<Login>> m_logins;
};

} // namespace uikit
