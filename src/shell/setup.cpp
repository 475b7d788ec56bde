/*
 * Lets the user name the database and writes that name to the configuration file. The constructor
 * builds the controls, fills the text box from the data module through FormCreate() and shows the
 * window, so creating the object is enough to open it. Browsing only changes the text box; the
 * file is written when OK is pressed. Both closing buttons end in close(), which also frees the
 * dialog. DM_frm must exist before a dialog is created.
 */
#include "shell/setup.h"

#include "data/ConfigFile.h"
#include "data/DM.h"
#include "uikit/Handler.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

TfSetup* fSetup = nullptr;

const QString TfSetup::OpenDialogFilter = QStringLiteral("InterBase|*.gdb|Firebird|*.fdb");

// May be replaced or emptied; bOkClick() tests it before the call.
TfSetup::ConsoleStarter TfSetup::startConsole = &TfSetup::startDetached;

TfSetup::TfSetup(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint
                          | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Label1(new QLabel(QStringLiteral("Задайте путь к серверу"), this)),
      Edit(new QLineEdit(this)),
      bOk(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Oк"), this)),
      BitBtn1(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Отмена"),
                              this)),
      Button1(new QPushButton(QStringLiteral("Обзор"), this)),
      Memo1(new QPlainTextEdit(QStringLiteral("Memo1"), this))
{
    fSetup = this;
    setObjectName(QStringLiteral("fSetup"));
    setWindowTitle(QStringLiteral("Настройка"));
    // The dialog deletes itself on closing, so it has to be created with new, as Startup's
    // showSetup does.
    setAttribute(Qt::WA_DeleteOnClose);
    // Left open when the main window closes, it must not keep the program alive.
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);

    Label1->setObjectName(QStringLiteral("Label1"));
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setToolTip(QStringLiteral("Укажите путь к базе данных"));
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setDefault(true);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Enter presses the focused button, as Windows does; from the text box
    // it presses the OK button.
    Button1->setObjectName(QStringLiteral("Button1"));
    // Never shown: it only carries the text from the box to the file as lines. The initial text is
    // replaced in bOkClick() before it is read.
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVisible(false);
    for (QPushButton* button : {bOk, BitBtn1, Button1})
        uikit::Look::applyHandCursor(button);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(3);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(Edit, 1, 0);
    layout->addWidget(Button1, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOk);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons, 2, 0, 1, 2);

    uikit::on(Button1, &QPushButton::clicked, this, &TfSetup::Button1Click);
    uikit::on(bOk, &QPushButton::clicked, this, &TfSetup::bOkClick);
    uikit::on(BitBtn1, &QPushButton::clicked, this, &TfSetup::BitBtn1Click);

    // Comes after the controls exist, because it writes into Edit.
    FormCreate();

    const QSize hint = sizeHint();
    // 254 by 66 is the minimum; a larger hint wins for each side separately, so a hint of 300 by
    // 60 gives 300 by 66.
    setFixedSize(qMax(254, hint.width()), qMax(66, hint.height()));
    // Uses the size fixed just above. On an available area of 1920 by 1040 at the origin, a 254 by
    // 66 dialog moves to (959 - 126, 519 - 32) = (833, 487).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

// Several dialogs can be open at once. If A is opened and then B, closing A leaves fSetup on B;
// only the newest one clears the pointer.
TfSetup::~TfSetup()
{
    if (fSetup == this)
        fSetup = nullptr;
}

void TfSetup::FormCreate()
{
    // Every instance shows what start-up read, not what a later one saved.
    if (DM_frm->ConfigMissing)
        Edit->setText(QStringLiteral("Server:\\path\\Shelfwise.gdb"));
    else
        Edit->setText(DM_frm->ConfigLines.value(0));
}

void TfSetup::Button1Click()
{
    // Cancelling leaves the dialog's file name as it was, and that name, when
    // there is one, still goes into the box.
    const QString chosen =
        uikit::Dialogs::instance().openFile(this, QString(), OpenDialogFilter, OpenDialogFileName);
    if (!chosen.isEmpty())
        OpenDialogFileName = chosen;
    // After a cancel, the earlier choice replaces whatever was typed in the box since. The typed
    // text stays only when no file has been chosen in this dialog yet.
    if (!OpenDialogFileName.isEmpty())
        Edit->setText(OpenDialogFileName);
}

void TfSetup::bOkClick()
{
    const QString programDir = DM_frm->programDir;
    // ConfigMissing tells what start-up found, so the console starts before the file is written
    // here and does not depend on that write.
    if (DM_frm->ConfigMissing && startConsole)
        startConsole(consolePath(programDir), programDir);
    // Splitting gives at least one line, so an empty box writes a single empty line. An exception
    // from the write would skip close() and leave the dialog open.
    Memo1->setPlainText(Edit->text());
    data::writeConfigLines(DM_frm->configFileName(), Memo1->toPlainText().split(QLatin1Char('\n')));
    close();
}

void TfSetup::BitBtn1Click()
{
    close();
}

void TfSetup::startDetached(const QString& program, const QString& workingDirectory)
{
    // The console reports its own troubles; the dialog does not wait for it.
    QProcess::startDetached(program, {}, workingDirectory);
}

// Joins without a separator, so `programDir` must end with one: "/opt/lib/" gives
// "/opt/lib/gdsprep".
QString TfSetup::consolePath(const QString& programDir)
{
#ifdef Q_OS_WIN
    return programDir + QStringLiteral("gdsprep.exe");
#else
    return programDir + QStringLiteral("gdsprep");
#endif
}
