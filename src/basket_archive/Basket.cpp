/*
 * Shows the deleted books held in the data module's tBooksBask and moves the current one back to
 * the catalogue. The grid and the navigator share one source, so the row chosen in the grid is the
 * one that the Delete button and RestoreClick() act on. A restore runs its statements as one unit,
 * then reopens the basket and the catalogue list. A refusal skips the reopening and is passed on
 * as an error, reworded when taken inventory numbers are found.
 */
#include "basket_archive/Basket.h"

#include "data/DM.h"
#include "data/Statements.h"
#include "dbkit/Error.h"
#include "dbkit/Refusal.h"
#include "reports/TfQvickRep.h"
#include "uikit/Controls.h"
#include "uikit/DbGrid.h"
#include "uikit/DbNavigator.h"
#include "uikit/Handler.h"
#include "uikit/Look.h"
#include "uikit/MdiChild.h"

#include <QCloseEvent>
#include <QPushButton>

TfBasket* fBasket = nullptr;

const QString TfBasket::kPrintTitle = QStringLiteral("Книги в корзине");
// RestoreClick() fills both places with a single two-string arg() call, so a title that itself
// contains "%2" is not substituted a second time.
const QString TfBasket::kNumberTaken =
    QStringLiteral("Книга «%1» не восстановлена: инвентарный номер %2 уже есть у другой книги каталога. "
                   "Ничего не восстановлено, книга осталась в корзине; измените номер у другой книги и "
                   "восстановите снова.");

using uikit::Controls;
using uikit::DbGrid;
using uikit::DbNavigator;

TfBasket::TfBasket(QMdiArea* frame)
{
    fBasket = this;
    setObjectName(QStringLiteral("fBasket"));
    setWindowTitle(QStringLiteral("Корзина"));
    uikit::Look::applyWindowFont(this);
    setFixedSize(703, 311);

    dbkit::DataSource* basket = DM_frm->tBooksBask_;
    // The options include no editing, so a basket row can be deleted or restored but not corrected
    // here. Columns listed without a number leave their width to the grid.
    grBasket = Controls::grid(this, basket, DbGrid::TitleRow | DbGrid::RowIndicator | DbGrid::ColumnResize | DbGrid::GridLines,
                              {{QStringLiteral("DATA"), uikit::Controls::dateTimeWidth(this)},
                               {QStringLiteral("NAME_BOOK"), 195},
                               {QStringLiteral("Publishing"), 166},
                               {QStringLiteral("Issue"), 177},
                               {QStringLiteral("Year")},
                               {QStringLiteral("AMOUNT_PAGES")},
                               {QStringLiteral("SUMMARY")},
                               {QStringLiteral("NOTE")},
                               {QStringLiteral("AMOUNT_VOLUMES"), 130}},
                              {}, QRect(0, 0, 703, 270));
    grBasket->setObjectName(QStringLiteral("grBasket"));
    nBask = Controls::navigator(this, basket,
                                DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last
                                    | DbNavigator::Delete,
                                {{DbNavigator::First, QStringLiteral("Первая запись")},
                                 {DbNavigator::Prior, QStringLiteral("Предыдущая запись ")},
                                 {DbNavigator::Next, QStringLiteral("Следующая запись")},
                                 {DbNavigator::Last, QStringLiteral("Последняя запись")},
                                 {DbNavigator::Delete, QStringLiteral("Удалить запись")}},
                                QRect(4, 278, 150, 25));
    nBask->setObjectName(QStringLiteral("nBask"));
    Restore = Controls::button(this, QStringLiteral("Восстановить запись"), QStringLiteral("Восстановить запись в картотеке"),
                               QRect(420, 278, 137, 25));
    Restore->setObjectName(QStringLiteral("Restore"));
    BitBtn1 = Controls::button(this, QStringLiteral("Печать"), QStringLiteral("Отчистить корзину"), QRect(566, 278, 129, 25));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Enter presses the focused button, as Space does.
    for (QPushButton* b : {Restore, BitBtn1})
        b->setAutoDefault(true);

    uikit::on(Restore, &QPushButton::clicked, this, &TfBasket::RestoreClick);
    uikit::on(BitBtn1, &QPushButton::clicked, this, &TfBasket::BitBtn1Click);

    uikit::MdiChild::show(this, frame, uikit::MdiChild::Centred, [this] { FormActivate(); });
}

TfBasket::~TfBasket()
{
    // A newer basket window may have taken the pointer over; it must survive the closing of this
    // one.
    if (fBasket == this)
        fBasket = nullptr;
}

void TfBasket::closeEvent(QCloseEvent* event)
{
    uikit::MdiChild::closeAfter(event, [this] { FormClose(); });
}

void TfBasket::FormClose()
{
    // Close action "free": the frame's window and this one go; the basket
    // list stays open in the data module.
}

void TfBasket::FormActivate()
{
    DM_frm->reopenBookList(DM_frm->tBooksBask);
}

void TfBasket::RestoreClick()
{
    dbkit::Query* basket = DM_frm->tBooksBask;
    // Without a current row there is no book code to read, so the click does nothing.
    if (!basket->active() || basket->isEmpty())
        return;
    // The code is taken from the row the list stands on, and the list is not reopened until the
    // statements succeed, so the catch block below still finds the same book's title.
    const int code = basket->field(QStringLiteral("CODE_BOOK"))->asInt();
    // One unit: a statement the server refuses (an inventory number another
    // book took meanwhile) leaves the book in the basket and nothing of it in
    // the catalogue.
    try {
        DM_frm->runStatements(data::forBook(data::kFromBasket, code));
    } catch (const dbkit::Error& e) {
        // The numbers are looked up only for a duplicate key; another kind of refusal gives an
        // empty list and skips the query.
        const QStringList taken = dbkit::refusalKind(e) == dbkit::RefusalKind::DuplicateKey
                                      ? DM_frm->inventoryNumbersTaken(code)
                                      : QStringList();
        // An empty list also covers a duplicate key that is no inventory number. The plain throw
        // passes the first error on unchanged; otherwise numbers such as 105 and 212 are joined as
        // "105, 212", and the engine's text and codes go along with the new message.
        if (taken.isEmpty())
            throw;
        // The refusal names no number; the librarian needs the number and to
        // know that the basket still holds the whole book.
        throw dbkit::Error(kNumberTaken.arg(basket->field(QStringLiteral("NAME_BOOK"))->asString(),
                                            taken.join(QStringLiteral(", ")))
                               + QStringLiteral("\n\n") + e.message(),
                           e.codes());
    }
    // Reached only after success: running the query anew drops the restored book from the basket.
    basket->close();
    basket->open();
    // The catalogue list gets the same treatment, so a card window already open can show the book
    // again.
    DM_frm->reopenBookList(DM_frm->tBooks);
}

void TfBasket::BitBtn1Click()
{
    // The report reads the live basket list and has to finish with it before this local object
    // goes.
    reports::TfQvickRep form(this);
    form.setTitle(kPrintTitle);
    form.setDataset(DM_frm->tBooksBask);
    form.preview();
}
