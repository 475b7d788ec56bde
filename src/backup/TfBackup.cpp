/*
 * Builds the backup window and runs a backup from it. The constructor lays out the controls, fills
 * in the current database and a suggested file name, and connects the buttons. bBackupClick()
 * checks the input, asks for a password if the database is not local, posts pending edits and
 * calls makeBackup(), which reports back through a progress callback on the same thread. The data
 * module DM_frm may be null: the window still opens then, but a backup is refused.
 */
#include "backup/TfBackup.h"

#include "backup/DailyBackup.h"
#include "backup/VerifiedCopy.h"
#include "data/DM.h"
#include "dbkit/Error.h"
#include "reportkit/PreviewHooks.h"
#include "uikit/Controls.h"
#include "uikit/Dialogs.h"
#include "uikit/Handler.h"
#include "uikit/MdiChild.h"

#include <QCheckBox>
#include <QMdiSubWindow>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfBackup::TfBackup(QMdiArea* frame)
{
    setObjectName(QStringLiteral("fBackup"));
    setWindowTitle(QStringLiteral("Резервная копия"));
    const QString programDir = DM_frm ? DM_frm->programDir : QString();

    lDatabase = new QLabel(DM_frm ? DM_frm->C_DB->databaseName() : QString(), this);
    lDatabase->setTextInteractionFlags(Qt::TextSelectableByMouse);
    eFile = new QLineEdit(suggestedFile(programDir), this);
    bBrowse = uikit::Controls::dots(this, QStringLiteral("Выбрать файл копии"));
    bBrowse->setFixedSize(21, 21);
    auto* file = new QHBoxLayout;
    file->addWidget(eFile, 1);
    file->addWidget(bBrowse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("База данных:"), lDatabase);
    form->addRow(QStringLiteral("Файл копии:"), file);

    cbDaily = new QCheckBox(QStringLiteral("Ежедневная копия при выходе из программы"), this);
    cbDaily->setToolTip(QStringLiteral("Раз в день при выходе: копия в папку backup рядом с программой, "
                                       "хранятся последние %1")
                            .arg(backup::DailyBackup::kKeep));
    // The switch is read through DailyBackup and written back by cbDailyClick(), so the check box
    // is just a view of it.
    cbDaily->setChecked(backup::DailyBackup(programDir).enabled());
    pbProgress = new QProgressBar(this);
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    lResult = new QLabel(this);
    lResult->setWordWrap(true);
    bBackup = uikit::Controls::button(this, QStringLiteral("Создать копию"),
                                      QStringLiteral("Сохранить копию базы и проверить её восстановлением"));
    bClose = uikit::Controls::button(this, QStringLiteral("Закрыть"));
    bBackup->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bBackup);
    buttons->addWidget(bClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(cbDaily);
    layout->addWidget(pbProgress);
    layout->addWidget(lResult);
    layout->addLayout(buttons);

    uikit::on(bBrowse, &QPushButton::clicked, this, &TfBackup::bBrowseClick);
    uikit::on(bBackup, &QPushButton::clicked, this, &TfBackup::bBackupClick);
    // Connected to clicked, which setChecked() does not emit, so showing the stored state does not
    // write it again.
    uikit::on(cbDaily, &QCheckBox::clicked, this, &TfBackup::cbDailyClick);
    uikit::on(bClose, &QPushButton::clicked, this, &TfBackup::bCloseClick);
    setFixedSize(QSize(560, sizeHint().height() + 20));
    uikit::MdiChild::show(this, frame, uikit::MdiChild::Centred);
}

QString TfBackup::suggestedFile(const QString& programDir)
{
    // The folder is joined without a separator, so programDir has to end with one. The stamp goes
    // down to the minute; two calls within the same minute give the same name.
    return QDir::cleanPath(programDir + QStringLiteral("backup/shelfwise-")
                           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"))
                           + QStringLiteral(".fbk"));
}

void TfBackup::bBrowseClick()
{
    const QString path = reportkit::PreviewHooks::saveFileChooser(
        this, QStringLiteral("Файл резервной копии"), QStringLiteral("Резервные копии (*.fbk)"), nullptr);
    // The suffix is added unless it is there in some letter case: books becomes books.fbk,
    // books.FBK stays. A cancelled dialog returns an empty path and leaves the field alone.
    if (!path.isEmpty())
        eFile->setText(path.endsWith(QLatin1String(".fbk"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".fbk"));
}

void TfBackup::cbDailyClick()
{
    // Takes effect at the click; there is no separate save step.
    backup::DailyBackup(DM_frm ? DM_frm->programDir : QString()).setEnabled(cbDaily->isChecked());
}

void TfBackup::bBackupClick()
{
    // The checks come before anything is changed, so a refusal leaves the window and the data as
    // they were.
    if (!DM_frm || !DM_frm->C_DB->connected())
        throw dbkit::Error(QStringLiteral("Нет соединения с базой данных"));
    const QString file = eFile->text().trimmed();
    if (file.isEmpty())
        throw dbkit::Error(QStringLiteral("Укажите файл копии"));
    const QString database = DM_frm->C_DB->databaseName();
    backup::Credentials login{DM_frm->C_DB->userName(), {}};
    if (!backup::DatabaseName::parse(database).isLocal()) {
        // The program keeps no password; the server's service wants one.
        const std::optional<QString> password = uikit::Dialogs::instance().password(this, database, login.user);
        // No value means the dialog was cancelled, which is different from an empty password;
        // nothing has been posted or created yet.
        if (!password)
            return;
        login.password = *password;
    }
    // What is being typed belongs in the copy.
    DM_frm->Post();
    // Creates missing parent folders, as the suggested backup folder may not exist yet.
    QDir().mkpath(QFileInfo(file).absolutePath());

    // Cleared first, so that a failed run does not leave the success text of an earlier one on
    // show.
    lResult->clear();
    bBackup->setEnabled(false);
    QElapsedTimer clock;
    clock.start();
    qint64 shown = -1;
    // Returns a callback that maps its own 0..total onto the part of the bar from base to base +
    // share. base and share are captured by value because the callback outlives this call; the
    // rest is captured by reference and lives until the handler ends.
    auto progress = [&](int base, int share) {
        return [&, base, share](qint64 done, qint64 total) {
            // 300 of 1200 with base 0 and share 100 gives 25. A done beyond total is capped at
            // share, and an unknown total shows half the share instead of dividing by zero.
            const int value = base + int(total > 0 ? std::min<qint64>(share, done * share / total) : share / 2);
            if (value != shown) {
                shown = value;
                pbProgress->setValue(value);
                // Lets the window repaint during the long call. User input stays queued, so a
                // click cannot close the window or start something else in the middle of the
                // backup.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        };
    };
    // Enables the button again however the function is left, also when makeBackup() throws.
    struct Enable {
        QPushButton* button;
        ~Enable() { button->setEnabled(true); }
    } enable{bBackup};
    pbProgress->setValue(0);
    // makeBackup proves the copy by restoring it aside; its sums come from there.
    const backup::BackupReport made = backup::makeBackup(database, file, login, progress(0, 100));
    pbProgress->setValue(100);
    lResult->setText(QStringLiteral("Копия сохранена: %1, %2 КБ, таблиц %3, строк %4; проверена восстановлением "
                                    "(%5 с).")
                         .arg(QDir::toNativeSeparators(file))
                         .arg(QLocale().toString((made.bytes + 1023) / 1024))
                         .arg(made.manifest.tables.size())
                         .arg(made.manifest.rowCount())
                         .arg(QLocale().toString(clock.elapsed() / 1000.0, 'f', 1)));
}

void TfBackup::bCloseClick()
{
    // In the frame the window is the frame's child window: close that one,
    // or an empty frame would stay behind.
    if (QMdiSubWindow* sub = uikit::MdiChild::subWindowOf(this))
        sub->close();
    else
        close();
}
