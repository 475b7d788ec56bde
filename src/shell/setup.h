#pragma once
// The database location setup: the user states where the catalogue lies and
// the dialog writes "shelfwise.ini". When start-up found no configuration
// file, confirming also starts the client setup console gdsprep. A new name
// takes effect at the next start; nothing reconnects now.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfSetup : public QDialog {
    Q_OBJECT
public:
    // Shows itself: stays on top, not modal, not a child of the frame.
    explicit TfSetup(QWidget* parent = nullptr);
    ~TfSetup() override;

    QLabel* Label1;
    QLineEdit* Edit;
    QPushButton* bOk;
    QPushButton* BitBtn1;
    QPushButton* Button1;
    QPlainTextEdit* Memo1;
    // The file choice of "Обзор", in the Windows form Dialogs accepts.
    static const QString OpenDialogFilter;
    // The file the browse dialog holds: its last choice, kept when the user
    // cancels it, and offered again when it opens next time.
    QString OpenDialogFileName;

    // Starts the console detached and ignores the outcome. Tests replace it
    // to see the call without running the program.
    using ConsoleStarter = std::function<void(const QString& program, const QString& workingDirectory)>;
    static ConsoleStarter startConsole;
    static void startDetached(const QString& program, const QString& workingDirectory);

    // The console's path: beside the executable.
    static QString consolePath(const QString& programDir);

    void Button1Click();
    void bOkClick();
    void BitBtn1Click();

private:
    void FormCreate();
};

// The most recently created setup dialog.
extern TfSetup* fSetup;
