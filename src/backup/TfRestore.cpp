/*
 * Builds the restore window and replaces or adds a catalogue from a backup file. Choosing a file
 * runs eFileChange(), which loads the manifest beside it into m_manifest and shows it;
 * updateButtons() then derives from the fields, m_manifest and m_running what may be pressed.
 * bRestoreClick() closes the program's own connection, runs restoreVerified() with a progress
 * callback that keeps events flowing and throws on cancel, and reopens a catalogue at the end.
 * Once the connection is closed, success, cancel and failure each have to lead to reopen(), or the
 * program would be left without a database.
 */
#include "backup/TfRestore.h"

#include "backup/DatabaseName.h"
#include "backup/Refusal.h"
#include "backup/VerifiedCopy.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "uikit/Controls.h"
#include "uikit/Dialogs.h"
#include "uikit/Handler.h"
#include "uikit/MdiChild.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Thrown by the progress callback to unwind out of restoreVerified(). It is a type of its own, not
// a dbkit::Error, so that a cancel is told apart from a failure and shows no error.
struct RestoreCancelled {};

// While the restore runs, the only thing a person can do is press "Отмена":
// the catalogue is closed, and every other window works on it.
class OnlyCancel : public QObject {
public:
    // Installed on the application, so it sees the events of all its objects, and removed by the
    // destructor. The object therefore has to live exactly as long as the restore.
    explicit OnlyCancel(QWidget* cancel) : m_cancel(cancel) { qApp->installEventFilter(this); }
    ~OnlyCancel() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Close:
            // True swallows the event. Types not listed here pass, painting among them, so the
            // progress bar goes on being drawn.
            return watched != m_cancel;
        default:
            return false;
        }
    }

private:
    QWidget* m_cancel;
};

QString sizeText(qint64 bytes)
{
    const QLocale ru(QLocale::Russian);
    // Below 1 MB kilobytes are rounded up: 1500 bytes give (1500 + 1023) / 1024 = 2. From 1 MB on
    // there is one decimal: 1572864 bytes give 1,5.
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 КБ").arg(ru.toString((bytes + 1023) / 1024));
    return QStringLiteral("%1 МБ").arg(ru.toString(bytes / (1024.0 * 1024.0), 'f', 1));
}

} // namespace

// The labels, the hints and both checks use this one constant, so the word asked for is the word
// accepted. The comparison is case-sensitive; surrounding spaces are trimmed.
const QString TfRestore::kConfirmWord = QStringLiteral("ЗАМЕНИТЬ");

TfRestore::TfRestore(QMdiArea* frame)
{
    setObjectName(QStringLiteral("fRestore"));
    setWindowTitle(QStringLiteral("Восстановление из копии"));
    const QString current = DM_frm ? DM_frm->C_DB->databaseName() : QString();

    lDatabase = new QLabel(current, this);
    lDatabase->setTextInteractionFlags(Qt::TextSelectableByMouse);
    eFile = new QLineEdit(this);
    bBrowse = uikit::Controls::dots(this, QStringLiteral("Выбрать файл копии"));
    bBrowse->setFixedSize(21, 21);
    auto* file = new QHBoxLayout;
    file->addWidget(eFile, 1);
    file->addWidget(bBrowse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Текущий каталог:"), lDatabase);
    form->addRow(QStringLiteral("Файл копии:"), file);

    lInfo = new QLabel(this);
    lInfo->setWordWrap(true);
    grTables = new QTableWidget(0, 2, this);
    grTables->setHorizontalHeaderLabels({QStringLiteral("Таблица"), QStringLiteral("Строк")});
    grTables->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grTables->verticalHeader()->hide();
    grTables->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The table just displays the manifest, so editing and selection are off.
    grTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grTables->setSelectionMode(QAbstractItemView::NoSelection);
    grTables->setFixedHeight(150);

    auto* where = new QGroupBox(QStringLiteral("Куда восстановить"), this);
    rbNew = new QRadioButton(QStringLiteral("В новый каталог:"), where);
    // Restoring beside the current catalogue is the default; replacing it takes a deliberate
    // switch and the typed word.
    rbNew->setChecked(true);
    eNewName = new QLineEdit(suggestedName(current), where);
    rbReplace = new QRadioButton(QStringLiteral("Вместо текущего каталога (он будет заменён копией)"), where);
    eConfirm = new QLineEdit(where);
    eConfirm->setToolTip(QStringLiteral("Для замены текущего каталога введите слово %1").arg(kConfirmWord));
    auto* whereLayout = new QGridLayout(where);
    whereLayout->addWidget(rbNew, 0, 0);
    whereLayout->addWidget(eNewName, 0, 1);
    whereLayout->addWidget(rbReplace, 1, 0, 1, 2);
    whereLayout->addWidget(new QLabel(QStringLiteral("Для замены введите слово %1:").arg(kConfirmWord), where), 2, 0);
    whereLayout->addWidget(eConfirm, 2, 1);

    pbProgress = new QProgressBar(this);
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    lResult = new QLabel(this);
    lResult->setWordWrap(true);
    bRestore = uikit::Controls::button(this, QStringLiteral("Восстановить"),
                                       QStringLiteral("Восстановить копию, проверить её и открыть результат"));
    bCancel = uikit::Controls::button(this, QStringLiteral("Отмена"),
                                      QStringLiteral("Прервать восстановление; каталоги останутся как были"));
    bClose = uikit::Controls::button(this, QStringLiteral("Закрыть"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bRestore);
    buttons->addWidget(bCancel);
    buttons->addWidget(bClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lInfo);
    layout->addWidget(grTables);
    layout->addWidget(where);
    layout->addWidget(pbProgress);
    layout->addWidget(lResult);
    layout->addLayout(buttons);

    uikit::on(bBrowse, &QPushButton::clicked, this, &TfRestore::bBrowseClick);
    uikit::on(eFile, &QLineEdit::textChanged, this, &TfRestore::eFileChange);
    // The two radio buttons exclude each other, so rbNew toggles whichever one is clicked and a
    // single connection is enough.
    uikit::on(rbNew, &QRadioButton::toggled, this, &TfRestore::rbChange);
    uikit::on(eNewName, &QLineEdit::textChanged, this, &TfRestore::rbChange);
    uikit::on(eConfirm, &QLineEdit::textChanged, this, &TfRestore::rbChange);
    uikit::on(bRestore, &QPushButton::clicked, this, &TfRestore::bRestoreClick);
    uikit::on(bCancel, &QPushButton::clicked, this, &TfRestore::bCancelClick);
    uikit::on(bClose, &QPushButton::clicked, this, &TfRestore::bCloseClick);
    // The empty field has sent no textChanged, so the first hint and the state of the buttons are
    // set by hand. This also has to come before the window's size is taken from sizeHint().
    eFileChange();
    setFixedSize(QSize(600, sizeHint().height() + 20));
    uikit::MdiChild::show(this, frame, uikit::MdiChild::Centred);
    eFile->setFocus();
}

TfRestore::~TfRestore() = default;

QString TfRestore::suggestedName(const QString& current)
{
    if (current.isEmpty())
        return {};
    // Only the path inside the name is taken apart; withPath() puts the new one back into the
    // parsed name.
    const backup::DatabaseName name = backup::DatabaseName::parse(current);
    const QFileInfo path(name.path);
    // A catalogue restored before carries its time already: not a second one.
    static const QRegularExpression stamp(QStringLiteral("-\\d{4}-\\d{2}-\\d{2}-\\d{4}$"));
    // The pattern matches the yyyy-MM-dd-HHmm stamp added below, so the two change together. The
    // name books.fdb becomes books, a stamp and .fdb; suggesting from that result again replaces
    // the stamp instead of adding another.
    const QString base = path.completeBaseName().remove(stamp);
    QString dir = path.path();
    // QFileInfo gives a dot for a name without a folder; it is dropped so that a bare name stays
    // bare.
    if (dir == QLatin1String("."))
        dir.clear();
    else
        dir += QLatin1Char('/');
    // The arguments go in with one arg() call, so a percent sign and digit inside the file name
    // are not taken for a placeholder.
    const QString file = QStringLiteral("%1-%2.%3")
                             .arg(base,
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm")),
                                  path.suffix().isEmpty() ? QStringLiteral("fdb") : path.suffix());
    return name.withPath(dir + file).full();
}

void TfRestore::bBrowseClick()
{
    const QString chosen = uikit::Dialogs::instance().openFile(
        this, QStringLiteral("Файл резервной копии"),
        QStringLiteral("Резервные копии (*.fbk)"),
        DM_frm ? DM_frm->programDir + QStringLiteral("backup") : QString());
    // Setting the text emits textChanged, which runs eFileChange(); there is no need to call it
    // here.
    if (!chosen.isEmpty())
        eFile->setText(chosen);
}

void TfRestore::eFileChange()
{
    // Dropped before anything else: the manifest of the previous file must not permit a
    // replacement from the new one.
    m_manifest.reset();
    grTables->setRowCount(0);
    const QString file = eFile->text().trimmed();
    const QFileInfo info(file);
    if (file.isEmpty()) {
        lInfo->setText(QStringLiteral("Выберите файл резервной копии."));
    } else if (!info.isFile()) {
        lInfo->setText(QStringLiteral("Файла «%1» нет.").arg(QDir::toNativeSeparators(file)));
    } else {
        QString sums;
        // A damaged or unreadable sums file is not fatal here. Its message goes into the info text
        // and m_manifest stays empty, so a new catalogue can still be chosen while replacement
        // stays blocked.
        try {
            m_manifest = backup::readManifestFile(file);
        } catch (const dbkit::Error& e) {
            sums = e.message();
        }
        const QLocale ru(QLocale::Russian);
        // The manifest keeps the time in UTC, hence the conversion. Without a valid one the file's
        // modification time stands in, which copying the file may have changed.
        const QDateTime made = m_manifest && m_manifest->made.isValid() ? m_manifest->made.toLocalTime()
                                                                        : info.lastModified();
        QString text = QStringLiteral("Копия от %1, %2").arg(ru.toString(made, QStringLiteral("dd.MM.yyyy HH:mm")),
                                                              sizeText(info.size()));
        if (m_manifest) {
            if (!m_manifest->source.isEmpty())
                text += QStringLiteral(", из «%1»").arg(m_manifest->source);
            text += QStringLiteral("; таблиц %1, строк %2.")
                        .arg(m_manifest->tables.size())
                        .arg(ru.toString(m_manifest->rowCount()));
            grTables->setRowCount(int(m_manifest->tables.size()));
            for (int i = 0; i < m_manifest->tables.size(); ++i) {
                const backup::TableSum& t = m_manifest->tables[i];
                // The table takes ownership of the items.
                grTables->setItem(i, 0, new QTableWidgetItem(t.table));
                auto* rows = new QTableWidgetItem(ru.toString(t.rows));
                rows->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grTables->setItem(i, 1, rows);
            }
        } else {
            text += QStringLiteral(". ") + (sums.isEmpty() ? QStringLiteral("Контрольных сумм рядом с копией нет: её "
                                                                           "можно восстановить только в новый каталог, "
                                                                           "без проверки.")
                                                           : sums);
        }
        lInfo->setText(text);
    }
    updateButtons();
}

void TfRestore::rbChange()
{
    updateButtons();
}

// The one place that sets what is enabled. It has to be called after each change of m_running,
// m_manifest or the fields it reads.
void TfRestore::updateButtons()
{
    const bool file = QFileInfo(eFile->text().trimmed()).isFile();
    // A new catalogue needs just a name. Replacing the current one needs the confirmation word and
    // also a manifest, so that the result can be compared with something.
    const bool ready = rbNew->isChecked() ? !eNewName->text().trimmed().isEmpty()
                                          : m_manifest && eConfirm->text().trimmed() == kConfirmWord;
    // Each field follows its radio button, and during a restore everything but bCancel is off.
    eNewName->setEnabled(!m_running && rbNew->isChecked());
    eConfirm->setEnabled(!m_running && rbReplace->isChecked());
    rbNew->setEnabled(!m_running);
    rbReplace->setEnabled(!m_running && DM_frm);
    eFile->setEnabled(!m_running);
    bBrowse->setEnabled(!m_running);
    bRestore->setEnabled(!m_running && file && ready && DM_frm);
    bCancel->setEnabled(m_running);
    bClose->setEnabled(!m_running);
}

void TfRestore::bRestoreClick()
{
    if (!DM_frm)
        throw dbkit::Error(QStringLiteral("Нет соединения с базой данных"));
    const QString file = eFile->text().trimmed();
    // Taken before the connection is closed; it is the catalogue to go back to after a cancel or a
    // failure.
    const QString current = DM_frm->C_DB->databaseName();
    const bool replace = rbReplace->isChecked();
    // Asked again here, so the replacement does not depend on the state of the button alone.
    if (replace && eConfirm->text().trimmed() != kConfirmWord)
        throw backup::refusal(QStringLiteral("Текущий каталог не заменён: для замены введите слово %1.").arg(kConfirmWord));
    const QString target = replace ? current : eNewName->text().trimmed();
    backup::Credentials login{DM_frm->C_DB->userName(), {}};
    if (!backup::DatabaseName::parse(target).isLocal()) {
        // The program keeps no password; the server's service wants one.
        const std::optional<QString> password = uikit::Dialogs::instance().password(this, target, login.user);
        // A cancelled password dialog returns while the connection is still open, so there is
        // nothing to undo.
        if (!password)
            return;
        login.password = *password;
    }
    // What is being typed belongs to the catalogue being left; and the
    // program's own attachment must not hold the catalogue a restore replaces.
    DM_frm->Post();
    // From here on the program has no open catalogue until reopen() runs.
    DM_frm->C_DB->close();

    m_running = true;
    // Reset for each run, or an earlier cancel would stop this one at its first progress report.
    m_cancelled = false;
    lResult->clear();
    pbProgress->setValue(0);
    updateButtons();
    // Becomes target only after restoreVerified() has returned; until then it names the old
    // catalogue, which is what a cancel goes back to.
    QString openOn = current;
    {
        // The callback below processes user input too, so this filter has to be in place before
        // the first report. It ends with the block, before the reopening that follows a success or
        // a cancel.
        const OnlyCancel gate(bCancel);
        int shown = -1;
        auto progress = [&](qint64 done, qint64 total) {
            // 300 of 1200 gives 25, a done beyond total stays at 100, and an unknown total shows
            // 0.
            const int value = total > 0 ? int(std::min<qint64>(100, done * 100 / total)) : 0;
            if (value != shown) {
                shown = value;
                pbProgress->setValue(value);
            }
            // Outside the test for a new value on purpose: with a big file the percentage can
            // stand still for many reports, and a cancel should be noticed at the next one.
            QCoreApplication::processEvents();
            if (m_cancelled)
                throw RestoreCancelled{};
        };
        try {
            const backup::RestoreReport report = backup::restoreVerified(file, target, login, replace, {}, progress);
            pbProgress->setValue(100);
            openOn = target;
            // Each replacement asks for the word anew.
            eConfirm->clear();
            const QLocale ru(QLocale::Russian);
            lResult->setText(QStringLiteral("Восстановлено в «%1»: таблиц %2, строк %3; %4. Программа работает с ним.")
                                 .arg(target)
                                 .arg(report.manifest.tables.size())
                                 .arg(ru.toString(report.manifest.rowCount()))
                                 .arg(report.verified ? QStringLiteral("совпадает с контрольными суммами копии")
                                                      : QStringLiteral("без проверки: контрольных сумм нет")));
        } catch (const RestoreCancelled&) {
            pbProgress->setValue(0);
            lResult->setText(QStringLiteral("Восстановление отменено; каталоги остались как были."));
        } catch (...) {
            // The rethrow skips the common end of the function, so the state is put right here
            // first.
            m_running = false;
            updateButtons();
            pbProgress->setValue(0);
            // The error box follows; the program goes on with the catalogue it had.
            reopen(current);
            throw;
        }
    }
    m_running = false;
    updateButtons();
    // Equal after a cancel or a replacement in place, when the configuration already names the
    // right catalogue.
    if (openOn != current) {
        QStringList lines = DM_frm->ConfigLines;
        // Only the first line names the database; the others are kept. An empty configuration has
        // no line to overwrite, so one is added.
        if (lines.isEmpty())
            lines.append(openOn);
        else
            lines[0] = openOn;
        // Has to happen before reopen(), which takes no notice of its argument and relies on the
        // configuration.
        data::writeConfigLines(DM_frm->configFileName(), lines);
        lDatabase->setText(openOn);
        // Suggests a fresh name, since the old one now belongs to the open catalogue.
        eNewName->setText(suggestedName(openOn));
    }
    reopen(openOn);
}

void TfRestore::reopen(const QString& database)
{
    // Start-up takes the name from the configuration, written above.
    Q_UNUSED(database);
    DM_frm->DataModuleCreate();
}

void TfRestore::bCancelClick()
{
    // Just raises a flag: this runs inside the processEvents() call of the progress callback,
    // which tests the flag right after and throws from there, so the restore unwinds in an orderly
    // way.
    m_cancelled = true;
}

void TfRestore::bCloseClick()
{
    // Inside the main frame the sub-window is closed, not just the widget in it, which would leave
    // an empty frame. bClose is disabled while a restore runs.
    if (QMdiSubWindow* sub = uikit::MdiChild::subWindowOf(this))
        sub->close();
    else
        close();
}
