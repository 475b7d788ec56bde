/*
 * Builds the MARC import dialog and runs one import from it. The chosen file, format, scheme and
 * charset become ImportOptions, and a copycat::Importer reads the file through a bulk session on
 * the program's own connection. The importer calls back into the dialog to ask about duplicates
 * and to report progress, and its final report fills mReport and m_imported. The catalogue is
 * refreshed last, once the run has returned.
 */
#include "exchange/MarcImport.h"

#include "copycat/DbkitSession.h"
#include "copycat/Importer.h"
#include "data/DM.h"
#include "exchange/CatalogueRefresh.h"
#include "exchange/ExchangeChoices.h"
#include "uikit/Application.h"
#include "uikit/Dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

using namespace exchange;

TfMarcImport::TfMarcImport(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fMarcImport"));
    setWindowTitle(QStringLiteral("Импорт MARC"));
    eFile = new QLineEdit(this);
    bBrowse = new QPushButton(QStringLiteral("Обзор..."), this);
    cbFormat = new QComboBox(this);
    cbScheme = new QComboBox(this);
    cbCharset = new QComboBox(this);
    fillFormats(cbFormat);
    fillSchemes(cbScheme);
    fillCharsets(cbCharset);
    bImport = new QPushButton(QStringLiteral("Импортировать"), this);
    bClose = new QPushButton(QStringLiteral("Закрыть"), this);
    mReport = new QPlainTextEdit(this);
    mReport->setReadOnly(true);
    mReport->setPlaceholderText(QStringLiteral("Здесь будет отчёт об импорте"));

    auto* file = new QHBoxLayout;
    file->addWidget(eFile, 1);
    file->addWidget(bBrowse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Файл:"), file);
    form->addRow(QStringLiteral("Формат:"), cbFormat);
    form->addRow(QStringLiteral("Схема:"), cbScheme);
    form->addRow(QStringLiteral("Кодировка:"), cbCharset);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bImport);
    buttons->addWidget(bClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(mReport, 1);
    layout->addLayout(buttons);
    resize(640, 460);

    connect(bBrowse, &QPushButton::clicked, this, [this] { uikit::guarded([this] { bBrowseClick(); }); });
    connect(bImport, &QPushButton::clicked, this, [this] { uikit::guarded([this] { bImportClick(); }); });
    connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
    // Guesses the format from each change of the path, whether typed or set by bBrowseClick.
    // Anything that is neither empty nor ends in .xml counts as ISO 2709, so typing "a.xml" passes
    // through that format until the last letter. A format picked by hand lasts only until the path
    // changes again.
    connect(eFile, &QLineEdit::textChanged, this, [this](const QString& path) {
        if (path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            cbFormat->setCurrentIndex(cbFormat->findData(int(marc::Format::MarcXml)));
        else if (!path.isEmpty())
            cbFormat->setCurrentIndex(cbFormat->findData(int(marc::Format::Iso2709)));
    });
}

void TfMarcImport::bBrowseClick()
{
    const QString path = uikit::Dialogs::instance().openFile(this, QStringLiteral("Импорт MARC"),
                                                             QString::fromUtf8(kMarcFilter));
    if (!path.isEmpty())
        eFile->setText(path);
}

void TfMarcImport::bImportClick()
{
    // On failure the method returns before touching anything, so mReport and m_imported keep the
    // previous import's results.
    QFile file(eFile->text());
    if (eFile->text().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        uikit::Dialogs::instance().error(this, QStringLiteral("Импорт MARC"),
                                         QStringLiteral("Не удалось открыть файл %1").arg(eFile->text()));
        return;
    }
    DM_frm->Post();
    copycat::ImportOptions options;
    options.format = chosen<marc::Format>(cbFormat);
    options.scheme = chosen<marc::Scheme>(cbScheme);
    options.charset = chosen<marc::Charset>(cbCharset);

    // The bar runs from 0 to 1000 whatever the file's size, since a qint64 total may not fit the
    // int range of QProgressDialog.
    QProgressDialog progress(QStringLiteral("Импорт записей..."), QStringLiteral("Отмена"), 0, 1000, this);
    progress.setWindowTitle(QStringLiteral("Импорт MARC"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // The admin tool's way: the index triggers off, one rebuild at the end.
    copycat::DbkitSession session(*DM_frm->C_DB, copycat::DbkitSession::Mode::Bulk);
    copycat::Importer importer(session, options);
    importer.askDuplicates = [this] {
        return uikit::Dialogs::instance().confirm(
            this, QStringLiteral("Импорт MARC"),
            QStringLiteral("Некоторые записи файла уже есть в каталоге. Вносить их ещё раз?"));
    };
    int count = 0;
    // Repaints on every 20th call and at the end. With done 250000 of total 800000 the bar stands
    // at 312; a total of 0 gives 0 instead of a division by zero. For a modal dialog setValue()
    // also processes events, so that is where a press on "Отмена" gets noticed.
    importer.onProgress = [&](qint64 done, qint64 total) {
        if (++count % 20 == 0 || done == total) {
            progress.setValue(total > 0 ? int(done * 1000 / total) : 0);
            progress.setLabelText(QStringLiteral("Импорт записей... %1").arg(count));
        }
        // False tells the importer to stop.
        return !progress.wasCanceled();
    };
    const copycat::ImportReport report = importer.run(file);
    progress.reset();
    // Replaces the codes of the import before, never adds to them.
    m_imported = report.codes;
    mReport->setPlainText(report.summary() + QLatin1Char('\n') + report.problems.join(QLatin1Char('\n')));
    // Runs after a cancelled import too, because the records entered before the stop remain in the
    // catalogue.
    refreshCatalogue();
}
