/*
 * Shows the change history in a grid and lets those with the right export and delete its older
 * part. bShowClick() turns the input fields into a HistoryFilter, runs the query that HistoryLog
 * composes and fills the grid in the order of kShown. bPruneClick() takes only the end date from
 * those fields, passes it to exportAndPrune() and then shows the grid anew. Both throw
 * dbkit::Error on bad input, so the buttons call them through uikit::guarded().
 */
#include "accounts/TfHistory.h"

#include "accounts/HistoryLog.h"
#include "accounts/Login.h"
#include "data/DM.h"
#include "dbkit/Error.h"
#include "dbkit/Query.h"
#include "uikit/Application.h"
#include "uikit/Dialogs.h"
#include "uikit/MdiChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shown columns: the history column each shows and its caption.
struct Shown {
    const char* column;
    const char* caption;
};
// The order here is the order of the grid's columns, and the size of the array sets their number.
// Each name must be one that historySql() selects, because the cells are fetched by name.
// CODE_HISTORY is selected but not shown.
const Shown kShown[] = {
    {"CHANGED_AT", "Когда"}, {"USER_NAME", "Кто"},      {"TABLE_NAME", "Таблица"}, {"ROW_KEY", "Запись"},
    {"CODE_BOOK", "Книга"},  {"ACTION", "Действие"},    {"FIELD_NAME", "Поле"},    {"OLD_VALUE", "Было"},
    {"NEW_VALUE", "Стало"},
};

} // namespace

// Sets up the fields, defaults and connections, then shows the window in the frame. No query runs
// here: the grid stays empty until bShowClick().
TfHistory::TfHistory(QMdiArea* frame)
    : eUser(new QLineEdit(this)), cbSince(new QCheckBox(QStringLiteral("с"), this)), dSince(new QDateTimeEdit(this)),
      cbUntil(new QCheckBox(QStringLiteral("по"), this)), dUntil(new QDateTimeEdit(this)), cbTable(new QComboBox(this)),
      eBook(new QLineEdit(this)), bShow(new QPushButton(QStringLiteral("Показать"), this)),
      gHistory(new QTableWidget(0, int(std::size(kShown)), this)), lCount(new QLabel(this)),
      bPrune(new QPushButton(QStringLiteral("Выгрузить и удалить старое…"), this)),
      bClose(new QPushButton(QStringLiteral("Закрыть"), this))
{
    setWindowTitle(QStringLiteral("История изменений"));
    setObjectName(QStringLiteral("fHistory"));
    eUser->setObjectName(QStringLiteral("eUser"));
    dSince->setObjectName(QStringLiteral("dSince"));
    dUntil->setObjectName(QStringLiteral("dUntil"));
    cbTable->setObjectName(QStringLiteral("cbTable"));
    eBook->setObjectName(QStringLiteral("eBook"));
    gHistory->setObjectName(QStringLiteral("gHistory"));
    lCount->setObjectName(QStringLiteral("lCount"));
    for (QDateTimeEdit* d : {dSince, dUntil}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        d->setCalendarPopup(true);
        // A date can be edited only while its box is ticked, and bShowClick() ignores it
        // otherwise. The boxes start unticked, so the first search has no limit in time.
        d->setEnabled(false);
    }
    const QDate today = QDate::currentDate();
    dSince->setDateTime(QDateTime(today.addMonths(-1), QTime(0, 0)));
    // The end date is exclusive in the query, so midnight of tomorrow takes in the whole of today.
    // Opened on 15 March, the fields offer 15 February 00:00 to 16 March 00:00.
    dUntil->setDateTime(QDateTime(today.addDays(1), QTime(0, 0)));
    connect(cbSince, &QCheckBox::toggled, dSince, &QWidget::setEnabled);
    connect(cbUntil, &QCheckBox::toggled, dUntil, &QWidget::setEnabled);
    // The data behind this entry is an empty string, which historySql() reads as no condition on
    // the table. The entries below carry the table name itself as data.
    cbTable->addItem(QStringLiteral("(все)"), QString());
    for (const QString& table : accounts::historyTables())
        cbTable->addItem(table, table);
    QStringList captions;
    for (const Shown& s : kShown)
        captions << QString::fromUtf8(s.caption);
    gHistory->setHorizontalHeaderLabels(captions);
    gHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    gHistory->verticalHeader()->hide();
    gHistory->horizontalHeader()->setStretchLastSection(true);
    // The right is read once, when the window is built; a later setCurrentRights() does not change
    // the button.
    bPrune->setEnabled(accounts::currentRights().may(accounts::Right::PruneHistory));

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("Пользователь:"), this), 0, 0);
    filters->addWidget(eUser, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("Таблица:"), this), 0, 2);
    filters->addWidget(cbTable, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("Код книги:"), this), 0, 4);
    filters->addWidget(eBook, 0, 5);
    filters->addWidget(cbSince, 1, 0);
    filters->addWidget(dSince, 1, 1);
    filters->addWidget(cbUntil, 1, 2);
    filters->addWidget(dUntil, 1, 3);
    filters->addWidget(bShow, 1, 5);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lCount, 1);
    bottom->addWidget(bPrune);
    bottom->addWidget(bClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(gHistory, 1);
    layout->addLayout(bottom);
    setMinimumSize(900, 520);

    connect(bShow, &QPushButton::clicked, this, [this] { uikit::guarded([this] { bShowClick(); }); });
    connect(bPrune, &QPushButton::clicked, this, [this] { uikit::guarded([this] { bPruneClick(); }); });
    connect(bClose, &QPushButton::clicked, this, [this] { close(); });
    uikit::MdiChild::show(this, frame, uikit::MdiChild::FramePlaced);
}

// Fills in the book code and runs the search at once. The call does not go through
// uikit::guarded(), so an error in the query reaches the caller, after the window has been shown.
TfHistory* TfHistory::forBook(QMdiArea* frame, int code)
{
    auto* window = new TfHistory(frame);
    window->eBook->setText(QString::number(code));
    window->setWindowTitle(QStringLiteral("История изменений книги %1").arg(code));
    window->bShowClick();
    return window;
}

void TfHistory::bShowClick()
{
    accounts::HistoryFilter filter;
    filter.user = eUser->text().trimmed();
    if (cbSince->isChecked())
        filter.since = dSince->dateTime();
    if (cbUntil->isChecked())
        filter.until = dUntil->dateTime();
    filter.table = cbTable->currentData().toString();
    if (!eBook->text().trimmed().isEmpty()) {
        bool ok = false;
        const int code = eBook->text().trimmed().toInt(&ok);
        // toInt() fails on text that is not a number and also on one too large for an int. The
        // exception comes before the query, so the rows already in the grid stay.
        if (!ok)
            throw dbkit::Error(QStringLiteral("Код книги — целое число"));
        filter.book = code;
    }
    dbkit::Query query;
    query.setDatabase(DM_frm->C_DB);
    query.setSql(accounts::historySql(filter));
    accounts::bindHistory(query, filter);
    query.open();
    // The old rows are removed only once the new query has opened, so a refused statement leaves
    // the previous result on view.
    gHistory->setRowCount(0);
    int rows = 0;
    bool more = false;
    for (query.first(); !query.eof(); query.next()) {
        // The limit is tested before a row is added, so `more` means that at least one further row
        // exists. Exactly 10000 rows are all shown with the plain count; on meeting row 10001 the
        // loop stops and the label asks for narrower conditions.
        if (rows == kShownRows) {
            more = true;
            break;
        }
        gHistory->insertRow(rows);
        int column = 0;
        for (const Shown& s : kShown) {
            const QVariant v = query.field(QLatin1String(s.column))->value();
            QString text = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                                             : v.toString().trimmed();
            // The text has been trimmed by now, which matters because actionCaption() compares
            // with the bare one-letter codes.
            if (QLatin1String(s.column) == QLatin1String("ACTION"))
                text = accounts::actionCaption(text);
            gHistory->setItem(rows, column++, new QTableWidgetItem(text));
        }
        ++rows;
    }
    query.close();
    lCount->setText(more ? QStringLiteral("Показаны первые %1 записей; уточните условия.").arg(kShownRows)
                         : QStringLiteral("Записей: %1").arg(rows));
    gHistory->resizeColumnsToContents();
}

void TfHistory::bPruneClick()
{
    // The start date is not enough: pruning removes everything before the end date, so that date
    // has to be chosen explicitly by ticking its box.
    if (!cbUntil->isChecked())
        throw dbkit::Error(QStringLiteral("Укажите дату «по»: удаляется история до неё"));
    // Read once, before the dialogs, so that the question, the export and the delete all use the
    // same instant.
    const QDateTime before = dUntil->dateTime();
    const QString path = uikit::Dialogs::instance().saveFile(this, QStringLiteral("Выгрузить историю"),
                                                             QStringLiteral("Текст (*.txt)|*.txt"));
    // An empty path means that no file was chosen; nothing has been touched yet.
    if (path.isEmpty())
        return;
    if (!uikit::Dialogs::instance().confirm(
            this, QStringLiteral("История изменений"),
            QStringLiteral("Записать историю до %1 в файл %2 и удалить её из базы данных?")
                .arg(before.toString(QStringLiteral("dd.MM.yyyy HH:mm")), path)))
        return;
    // Only the date is passed on. The user, table, book and start date in the window do not narrow
    // what is exported and deleted, even if the grid shows just one book.
    const int pruned = accounts::exportAndPrune(*DM_frm->C_DB, before, path);
    uikit::Dialogs::instance().message(this, QStringLiteral("История изменений"),
                                       QStringLiteral("Записей выгружено в файл и удалено: %1").arg(pruned));
    // Runs the search again with the filters as they stand, so the deleted rows leave the grid.
    bShowClick();
}
