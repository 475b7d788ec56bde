/*
 * Runs a window that searches a remote library server, previews the records found and copies a
 * chosen one into the local catalogue. bFindClick() sends the search to a worker thread; when it
 * ends, the watcher stores the answer in m_result and showResult() fills the table, whose row n
 * stands for m_result.records[n]. Selecting a row updates the preview, and bTakeClick() writes
 * that record. m_searched keeps the server the answer came from, because its scheme is needed to
 * turn the records into books.
 */
#include "exchange/CopyCatalog.h"

#include "copycat/CatalogueStore.h"
#include "copycat/DbkitSession.h"
#include "data/DM.h"
#include "exchange/CatalogueRefresh.h"
#include "exchange/ServerList.h"
#include "marc/Codec.h"
#include "marc/Mapping.h"
#include "uikit/Application.h"
#include "uikit/Dialogs.h"
#include "uikit/MdiChild.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <memory>

using copycat::SearchRequest;

// When set, the server list is read from and saved to this INI file; settings() looks at it on
// every call.
QString TfCopyCatalog::settingsFile;

namespace {

std::unique_ptr<QSettings> settings()
{
    if (!TfCopyCatalog::settingsFile.isEmpty())
        return std::make_unique<QSettings>(TfCopyCatalog::settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Shelfwise"),
                                       QStringLiteral("copycat"));
}

} // namespace

TfCopyCatalog::TfCopyCatalog(QMdiArea* frame)
{
    setObjectName(QStringLiteral("fCopyCatalog"));
    setWindowTitle(QStringLiteral("Поиск в других библиотеках"));
    cbServer = new QComboBox(this);
    cbServer->setMinimumWidth(320);
    bServers = new QPushButton(QStringLiteral("Серверы..."), this);
    cbKind = new QComboBox(this);
    // The kind travels as an int in the item's data, which bFindClick() casts back, so the order
    // and wording of the items can change freely.
    cbKind->addItem(QStringLiteral("ISBN"), int(SearchRequest::Isbn));
    cbKind->addItem(QStringLiteral("Заглавие"), int(SearchRequest::Title));
    cbKind->addItem(QStringLiteral("Автор"), int(SearchRequest::Author));
    eFind = new QLineEdit(this);
    eFind->setPlaceholderText(QStringLiteral("например, 978-5-02-013850-6"));
    bFind = new QPushButton(QStringLiteral("Найти"), this);
    bFind->setDefault(true);
    // A server that does not answer is given up on without waiting for its
    // timeout: the search's result is then ignored.
    bCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    // Escape acts only while a search is out: the shortcut of a disabled button does not fire.
    bCancel->setShortcut(Qt::Key_Escape);
    bCancel->setEnabled(false);
    lStatus = new QLabel(this);
    lStatus->setWordWrap(true);
    grResults = new QTableWidget(0, 4, this);
    grResults->setHorizontalHeaderLabels({QStringLiteral("Заглавие"), QStringLiteral("Автор"), QStringLiteral("Год"),
                                          QStringLiteral("Издательство")});
    grResults->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grResults->setColumnWidth(1, 190);
    grResults->setColumnWidth(2, 50);
    grResults->setColumnWidth(3, 170);
    grResults->setWordWrap(false);
    grResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    grResults->setSelectionMode(QAbstractItemView::SingleSelection);
    grResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grResults->verticalHeader()->hide();
    mPreview = new QPlainTextEdit(this);
    mPreview->setReadOnly(true);
    mPreview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mPreview->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bTake = new QPushButton(QStringLiteral("Взять в каталог"), this);
    bTake->setEnabled(false);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Сервер:"), this), 0, 0);
    top->addWidget(cbServer, 0, 1, 1, 2);
    top->addWidget(bServers, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Искать:"), this), 1, 0);
    top->addWidget(cbKind, 1, 1);
    top->addWidget(eFind, 1, 2);
    top->addWidget(bFind, 1, 3);
    top->addWidget(bCancel, 1, 4);
    top->setColumnStretch(2, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grResults);
    split->addWidget(mPreview);
    split->setSizes({220, 260});
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lStatus, 1);
    bottom->addWidget(bTake);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    // The frame gives a child the size its content asks for.
    setMinimumSize(900, 620);

    loadServers();
    connect(bServers, &QPushButton::clicked, this, [this] { uikit::guarded([this] { bServersClick(); }); });
    connect(bFind, &QPushButton::clicked, this, [this] { uikit::guarded([this] { bFindClick(); }); });
    connect(eFind, &QLineEdit::returnPressed, this, [this] { uikit::guarded([this] { bFindClick(); }); });
    connect(grResults, &QTableWidget::currentCellChanged, this, [this] { uikit::guarded([this] { grResultsChange(); }); });
    connect(bTake, &QPushButton::clicked, this, [this] { uikit::guarded([this] { bTakeClick(); }); });
    connect(bCancel, &QPushButton::clicked, this, [this] { uikit::guarded([this] { bCancelClick(); }); });
    // The search runs on another thread, but the watcher emits finished in the window's own, so
    // the slot may touch widgets.
    connect(&m_watcher, &QFutureWatcher<copycat::SearchResult>::finished, this, [this] {
        if (!m_searching)
            return;  // given up on
        m_result = m_watcher.result();
        showResult();
    });
    uikit::MdiChild::show(this, frame, uikit::MdiChild::Centred);
}

TfCopyCatalog::~TfCopyCatalog()
{
    // A search still out ends by its server's timeout; nobody waits for it.
    m_watcher.disconnect(this);
}

// Combo entry n must stay m_servers[n], since bFindClick() uses the combo's index on the list. The
// selection is carried over by its visible text: a server whose name, address or protocol was
// edited is no longer found, and the first entry is chosen. With an empty list the index stays -1,
// which bFindClick() reports.
void TfCopyCatalog::loadServers()
{
    m_servers = copycat::loadServers(*settings());
    const QString current = cbServer->currentText();
    cbServer->clear();
    for (const copycat::Server& s : m_servers)
        cbServer->addItem(QStringLiteral("%1 — %2 (%3)").arg(s.name, s.address, copycat::protocolName(s.protocol)));
    const int index = cbServer->findText(current);
    cbServer->setCurrentIndex(index >= 0 ? index : 0);
}

// The flag, not the state of the future: after a cancel this is false although the worker may
// still be running.
bool TfCopyCatalog::searching() const
{
    return m_searching;
}

void TfCopyCatalog::bServersClick()
{
    TfServers dialog(m_servers, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // loadServers() opens a new QSettings but sees what was just saved, as objects on the same
    // file share their values within a process.
    copycat::saveServers(*settings(), dialog.servers());
    loadServers();
}

void TfCopyCatalog::bFindClick()
{
    // Return in eFind also lands here, and the disabled bFind does not stop that path.
    if (searching())
        return;
    const int index = cbServer->currentIndex();
    if (index < 0 || index >= m_servers.size()) {
        lStatus->setText(QStringLiteral("Добавьте сервер кнопкой \"Серверы...\""));
        return;
    }
    const SearchRequest request{SearchRequest::Kind(cbKind->currentData().toInt()), eFind->text()};
    if (copycat::pqfQuery(request).isEmpty()) {
        lStatus->setText(QStringLiteral("Введите, что искать"));
        return;
    }
    // A copy, not an index: bServers stays enabled during the search, and loadServers() may
    // replace m_servers before the answer arrives.
    m_searched = m_servers[index];
    // Emptying the table also drops the current cell, so that setCurrentCell(0, 0) in showResult()
    // is a real change and emits the signal that fills the preview.
    grResults->setRowCount(0);
    mPreview->clear();
    bTake->setEnabled(false);
    bFind->setEnabled(false);
    bCancel->setEnabled(true);
    lStatus->setText(QStringLiteral("Идёт поиск на сервере %1...").arg(m_searched.name));
    m_searching = true;
    // The task holds its own copies of server and request, so it can outlast the window or a
    // cancel. setFuture() makes the watcher drop the earlier future: a cancelled search's answer
    // cannot be taken for that of the next one.
    const copycat::Server server = m_searched;
    m_watcher.setFuture(QtConcurrent::run([server, request] { return copycat::search(server, request); }));
}

void TfCopyCatalog::bCancelClick()
{
    if (!searching())
        return;
    m_searching = false;
    bFind->setEnabled(true);
    bCancel->setEnabled(false);
    lStatus->setText(QStringLiteral("Поиск на сервере %1 отменён").arg(m_searched.name));
}

void TfCopyCatalog::showResult()
{
    m_searching = false;
    bFind->setEnabled(true);
    bCancel->setEnabled(false);
    // On an error the table stays empty and bTake disabled, as bFindClick() left them.
    if (!m_result.error.isEmpty()) {
        lStatus->setText(m_result.error);
        return;
    }
    const marc::Scheme scheme = m_searched.scheme();
    grResults->setRowCount(int(m_result.records.size()));
    for (int row = 0; row < m_result.records.size(); ++row) {
        const marc::BookDescription b = marc::toBook(m_result.records[row], scheme);
        // Only the first author is shown, and a year of 0 gives an empty cell.
        const QStringList cells{b.title, b.authors.isEmpty() ? QString() : b.authors.first().name,
                                b.year ? QString::number(b.year) : QString(), b.publisher};
        for (int c = 0; c < cells.size(); ++c)
            grResults->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // With a total of 120 and 50 records received, the text gives both numbers; with 50 and 50,
    // just the count.
    QString status;
    if (m_result.total == 0)
        status = QStringLiteral("Ничего не найдено");
    else if (m_result.total > m_result.records.size())
        status = QStringLiteral("Найдено: %1, показаны первые %2").arg(m_result.total).arg(m_result.records.size());
    else
        status = QStringLiteral("Найдено: %1").arg(m_result.total);
    if (!m_result.problems.isEmpty())
        status += QStringLiteral("; не прочитаны: ") + m_result.problems.join(QStringLiteral("; "));
    lStatus->setText(status);
    // Leads to grResultsChange(), which enables bTake.
    if (!m_result.records.isEmpty())
        grResults->setCurrentCell(0, 0);
}

void TfCopyCatalog::grResultsChange()
{
    // currentRow() is -1 when there is no current cell, as after the table is emptied; the preview
    // is then blank and bTake disabled.
    const int row = grResults->currentRow();
    const bool any = row >= 0 && row < m_result.records.size();
    bTake->setEnabled(any);
    mPreview->setPlainText(any ? marc::toText(m_result.records[row]) : QString());
}

void TfCopyCatalog::bTakeClick()
{
    const int row = grResults->currentRow();
    if (row < 0 || row >= m_result.records.size())
        return;
    const marc::Record& record = m_result.records[row];
    const marc::Scheme scheme = m_searched.scheme();
    const marc::BookDescription book = marc::toBook(record, scheme);
    DM_frm->Post();
    copycat::DbkitSession session(*DM_frm->C_DB);
    copycat::CatalogueStore store(session);
    // A d.code of 0 means no match; otherwise it is the code of the book already there. If the
    // user declines a second entry, nothing is written: m_taken gets the existing code and that
    // book's card opens.
    if (const copycat::CatalogueStore::Duplicate d = store.findDuplicate(book, record, scheme); d.code) {
        const int existing = d.code;
        const bool again = uikit::Dialogs::instance().confirmNo(
            this, QStringLiteral("Взять в каталог"),
            QStringLiteral("Эта книга уже есть в каталоге (штрих-код %1, совпадает %2). Внести ещё одну запись?")
                .arg(existing)
                .arg(d.reason));
        if (!again) {
            m_taken = existing;
            exchange::openCard(existing, uikit::MdiChild::frameOf(this));
            return;
        }
    }
    marc::Codec codec;
    // beginRecord() stands before the try, so rollbackRecord() runs only for a record that was
    // begun. The conversion, the insert and the commit are all inside: a failure in any of them
    // rolls back and is rethrown to the click's uikit::guarded(), skipping the status text and the
    // card.
    session.beginRecord();
    try {
        m_taken = store.add(book, codec.toIso2709(record, scheme), scheme);
        session.commitRecord();
    } catch (...) {
        session.rollbackRecord();
        throw;
    }
    lStatus->setText(QStringLiteral("Внесено в каталог: %1 (штрих-код %2)").arg(book.title).arg(m_taken));
    exchange::openCard(m_taken, uikit::MdiChild::frameOf(this));
}
