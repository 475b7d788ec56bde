/*
 * Writes the books now listed in tBooks to a MARC file in the chosen format and scheme. The
 * constructor shows how many there are; bExportClick() collects the codes again and passes them to
 * copycat::exportBooks(), with a callback that moves the progress bar and reports a cancel. Output
 * goes through a QSaveFile, so the target file is replaced only when commit() succeeds, and an
 * earlier file survives a cancel or an exception.
 */
#include "exchange/MarcExport.h"

#include "copycat/DbkitSession.h"
#include "copycat/Exporter.h"
#include "data/DM.h"
#include "exchange/ExchangeChoices.h"
#include "uikit/Application.h"
#include "uikit/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

using namespace exchange;

namespace {

// The codes of the books tBooks lists now, in its order.
QList<int> bookListCodes()
{
    dbkit::Query* books = DM_frm->tBooks;
    QList<int> codes;
    if (!books->active())
        return codes;
    // Rows are read by index up to fetchedRowCount(), so without this the list would end at the
    // rows fetched so far.
    books->fetchAll();
    for (int row = 0; row < books->fetchedRowCount(); ++row)
        codes << books->value(row, QStringLiteral("CODE_BOOK")).toInt();
    return codes;
}

} // namespace

TfMarcExport::TfMarcExport(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fMarcExport"));
    setWindowTitle(QStringLiteral("Экспорт MARC"));
    lCount = new QLabel(this);
    eFile = new QLineEdit(this);
    bBrowse = new QPushButton(QStringLiteral("Обзор..."), this);
    cbFormat = new QComboBox(this);
    cbScheme = new QComboBox(this);
    fillFormats(cbFormat);
    fillSchemes(cbScheme);
    bExport = new QPushButton(QStringLiteral("Экспортировать"), this);
    bClose = new QPushButton(QStringLiteral("Закрыть"), this);
    lResult = new QLabel(this);
    lResult->setWordWrap(true);

    auto* file = new QHBoxLayout;
    file->addWidget(eFile, 1);
    file->addWidget(bBrowse);
    auto* form = new QFormLayout;
    form->addRow(lCount);
    form->addRow(QStringLiteral("Файл:"), file);
    form->addRow(QStringLiteral("Формат:"), cbFormat);
    form->addRow(QStringLiteral("Схема:"), cbScheme);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bExport);
    buttons->addWidget(bClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lResult);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(560, 240);

    // Comes before the count, as in bExportClick(), so both read the list after pending edits are
    // posted.
    DM_frm->Post();
    lCount->setText(QStringLiteral("Книг в списке: %1").arg(bookListCodes().size()));
    connect(bBrowse, &QPushButton::clicked, this, [this] { uikit::guarded([this] { bBrowseClick(); }); });
    connect(bExport, &QPushButton::clicked, this, [this] { uikit::guarded([this] { bExportClick(); }); });
    connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
    // Runs for typed text and for a path set by bBrowseClick(). Only the ending .xml switches the
    // format; "books.mrc" leaves it as it was.
    connect(eFile, &QLineEdit::textChanged, this, [this](const QString& path) {
        if (path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            cbFormat->setCurrentIndex(cbFormat->findData(int(marc::Format::MarcXml)));
    });
}

void TfMarcExport::bBrowseClick()
{
    const QString path = uikit::Dialogs::instance().saveFile(this, QStringLiteral("Экспорт MARC"),
                                                             QString::fromUtf8(kMarcFilter));
    if (!path.isEmpty())
        eFile->setText(path);
}

void TfMarcExport::bExportClick()
{
    DM_frm->Post();
    // Read afresh, since the list may have changed after lCount was filled.
    const QList<int> codes = bookListCodes();
    QSaveFile file(eFile->text());
    if (eFile->text().isEmpty() || !file.open(QIODevice::WriteOnly)) {
        uikit::Dialogs::instance().error(this, QStringLiteral("Экспорт MARC"),
                                         QStringLiteral("Не удалось создать файл %1").arg(eFile->text()));
        return;
    }
    QProgressDialog progress(QStringLiteral("Экспорт записей..."), QStringLiteral("Отмена"), 0, int(codes.size()), this);
    progress.setWindowTitle(QStringLiteral("Экспорт MARC"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    copycat::DbkitSession session(*DM_frm->C_DB);
    const copycat::ExportReport report =
        copycat::exportBooks(session, codes, file, chosen<marc::Format>(cbFormat), chosen<marc::Scheme>(cbScheme),
                             [&](int done, int) {
                                 // With 50 books the bar moves at 20 and 40, while the cancel flag
                                 // is tested at each call. For a modal dialog setValue() also
                                 // processes events, which is what lets a click on the cancel
                                 // button get through.
                                 if (done % 20 == 0)
                                     progress.setValue(done);
                                 return !progress.wasCanceled();
                             });
    // The last step may not be a multiple of 20, so the bar need not reach its maximum and close
    // by itself.
    progress.reset();
    if (report.cancelled) {
        // Discards the temporary file, so records already written do not reach the target.
        file.cancelWriting();
        lResult->setText(QStringLiteral("Экспорт прерван, файл не записан"));
        return;
    }
    // Buffered data may fail to reach the disk even here, so the count of written records is shown
    // only after this succeeds.
    if (!file.commit()) {
        uikit::Dialogs::instance().error(this, QStringLiteral("Экспорт MARC"),
                                         QStringLiteral("Не удалось записать файл %1: %2").arg(eFile->text(), file.errorString()));
        return;
    }
    lResult->setText(QStringLiteral("Записей выгружено: %1").arg(report.written));
}
