// The operations on the book lists that every window shares: replacing a
// list's statement, the criterion filter, quick find and locating a found
// book, the counts, the register entry and the archive copy.

#include "data/Criteria.h"
#include "data/DM.h"
#include "data/Statements.h"
#include "dbkit/Error.h"
#include "dbkit/Refusal.h"
#include "dbkit/Sql.h"

#include <functional>

void TDM_frm::postBookList(dbkit::Query* list)
{
    if (list == tBooks) {
        Post();
        return;
    }
    for (dbkit::Dataset* d : std::initializer_list<dbkit::Dataset*>{
             list, tAutorsBookArxiv, tBETW_INV_NUMBERArxiv, tBETW_HEADINGArxiv, tBetw_SeriesArxiv,
             tBetw_PredmetArxiv}) {
        if (d->editing())
            d->post();
    }
}

void TDM_frm::replaceBookList(dbkit::Query* list, const QString& statement, const QVariantMap& params)
{
    // Closing drops what is not posted; the edit may be another window's.
    postBookList(list);
    list->close();
    list->setSql(statement);
    for (auto it = params.begin(); it != params.end(); ++it)
        list->setParam(it.key(), it.value());
    list->open();
}

void TDM_frm::filterBookList(int criterion, const QString& text, bool archive, const QString& whenEmpty)
{
    dbkit::Query* list = archive ? tBooksArxiv : tBooks;
    if (text.isEmpty()) {
        replaceBookList(list, whenEmpty);
        return;
    }
    Filtra(criterion, upperPattern(text), archive);
    // The archive has no quick-find index.
    const QString statement = !archive && data::indexAnswers(C_DB, criterion, FilterPattern)
        ? data::indexedFilterStatement(criterion)
        : FilterStatement;
    replaceBookList(list, statement, {{QStringLiteral("fin"), FilterPattern}});
}

void TDM_frm::restoreBookList()
{
    replaceBookList(tBooks, data::kBooksAtStart);
}

void TDM_frm::reopenBookList(dbkit::Query* list)
{
    postBookList(list);
    reopenList(list, QStringLiteral("CODE_BOOK"));
}

void TDM_frm::reopenList(dbkit::Dataset* list, const QString& keyField)
{
    if (list->editing())
        list->post();
    QVariant key;
    if (!keyField.isEmpty() && list->active() && !list->isEmpty())
        key = list->field(keyField)->value();
    list->close();
    list->open();
    // The librarian stays on the row they were on, where it still exists.
    if (!key.isNull())
        list->locate(keyField, key);
}

void TDM_frm::quickFind(int criterion, const QString& text, bool archive)
{
    dbkit::Query* found = archive ? qBooks_Find_Arxiv : qBooks_Find;
    found->close();
    if (text.isEmpty())
        return;
    found->setParam(QStringLiteral("fin"), upperPattern(text));
    found->setParam(QStringLiteral("crit"), criterion);
    found->open();
}

bool TDM_frm::locateFound(bool archive)
{
    dbkit::Query* found = archive ? qBooks_Find_Arxiv : qBooks_Find;
    if (!found->active() || found->isEmpty())
        return false;
    // The partial-key option means nothing for an integer key.
    return (archive ? tBooksArxiv : tBooks)
        ->locate(QStringLiteral("CODE_BOOK"), found->field(QStringLiteral("Q_CODE_BOOK"))->value(),
                 dbkit::Dataset::PartialKey);
}

int TDM_frm::count(Count what, int code)
{
    Get_count->close();
    Get_count->setParam(QStringLiteral("crit"), int(what));
    Get_count->setParam(QStringLiteral("code"), code);
    Get_count->open();
    return Get_count->field(QStringLiteral("COUNTS"))->asInt();
}

TDM_frm::RegisterCheck TDM_frm::checkRegisterEntry(int code, int copies)
{
    if (copies == 0)
        return RegisterCheck::NoCopies;
    // Both counts GET_COUNT gives in one statement: across a network a
    // second question costs more than the server's counting.
    readTogether();
    dbkit::Query counts;
    counts.setDatabase(C_DB);
    counts.setSql(QStringLiteral("select (select counts from get_count(%1, :code)) as NUMBERS, "
                                 "(select counts from get_count(%2, :code)) as ENTERED from RDB$DATABASE")
                      .arg(int(Count::InventoryNumbers))
                      .arg(int(Count::RegisterRows)));
    counts.setParam(QStringLiteral("code"), code);
    counts.open();
    if (!data::copiesMatchNumbers(copies, counts.field(QStringLiteral("NUMBERS"))->asInt()))
        return RegisterCheck::CopiesMismatch;
    if (counts.field(QStringLiteral("ENTERED"))->asInt() > 0)
        return RegisterCheck::AlreadyEntered;
    return RegisterCheck::Ready;
}

namespace {

// Runs the statements; false when a unique key of the database refused them
// (the check before them passed on both desks that pressed at once).
bool unlessTaken(const std::function<void()>& run)
{
    try {
        run();
    } catch (const dbkit::Error& e) {
        if (dbkit::refusalKind(e) == dbkit::RefusalKind::DuplicateKey)
            return false;
        throw;
    }
    return true;
}

} // namespace

bool TDM_frm::enterIntoRegisters(int code, int copies)
{
    // One statement is all or nothing by itself: no savepoint around it. Run
    // as a plain statement, so no count of its rows is asked for either.
    return unlessTaken([&] {
        readTogether();
        dbkit::forEachRow(*C_DB, data::registerEntryOfCode(copies), {code}, [](const QVariantList&) {});
    });
}

bool TDM_frm::inArchive(int code)
{
    return count(Count::ArchiveRows, code) > 0;
}

bool TDM_frm::copyToArchive(int code)
{
    return unlessTaken([&] { runStatements(data::forBook(data::kToArchive, code)); });
}
