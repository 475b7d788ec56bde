// The record rules of the data module: numbering and pre-filling a new book,
// the basket copy before a deletion, the purge of a basket record's file and
// the computed rows of the summary book.

#include "data/DM.h"
#include "data/BasaFiles.h"
#include "data/Statements.h"
#include "data/SumBookColumns.h"
#include "dbkit/Error.h"
#include "dbkit/Operation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool positive(const QVariant& v)
{
    return !v.isNull() && v.toLongLong() > 0;
}

} // namespace

void TDM_frm::runStatements(const QStringList& statements)
{
    // Under one savepoint: a statement failing midway undoes the ones before
    // it, so the operation can simply be tried again.
    dbkit::Operation operation(*C_TR);
    for (const QString& statement : statements) {
        Query->close();
        Query->clearSql();
        Query->addSql(statement);
        Query->execSql();
    }
    operation.commit();
}

void TDM_frm::tBooksAfterInsert(dbkit::Dataset& books)
{
    Get_max_code_book->execProc();
    const QVariant maxx = Get_max_code_book->output(QStringLiteral("MAXX"));
    if (DuplicateMode) {
        const TDuplicateValues& v = DuplicateValues;
        books.field(QStringLiteral("NAME_BOOK"))->setValue(v.NAME_BOOK);
        if (positive(v.CODE_PUBLISHING))
            books.field(QStringLiteral("CODE_PUBLISHING"))->setValue(v.CODE_PUBLISHING);
        if (positive(v.CODE_YEAR))
            books.field(QStringLiteral("CODE_YEAR"))->setValue(v.CODE_YEAR);
        books.field(QStringLiteral("AMOUNT_PAGES"))->setValue(v.AMOUNT_PAGES);
        if (positive(v.CODE_ISSUE))
            books.field(QStringLiteral("CODE_ISSUE"))->setValue(v.CODE_ISSUE);
        books.field(QStringLiteral("SUMMARY"))->setValue(v.SUMMARY);
        books.field(QStringLiteral("NOTE"))->setValue(v.NOTE);
        books.field(QStringLiteral("INDE_"))->setValue(v.INDE_);
        books.field(QStringLiteral("PADDING_INDEX"))->setValue(v.PADDING_INDEX);
        if (positive(v.CODE_AUTOR_SIGN))
            books.field(QStringLiteral("CODE_AUTOR_SIGN"))->setValue(v.CODE_AUTOR_SIGN);
        books.field(QStringLiteral("AMOUNT_VOLUMES"))->setValue(v.AMOUNT_VOLUMES);
        books.field(QStringLiteral("AMOUNT_COPIES"))->setValue(v.AMOUNT_COPIES);
    }
    books.field(QStringLiteral("CODE_BOOK"))->setValue(maxx);
    books.post();
}

void TDM_frm::tBooksBeforeDelete(dbkit::Dataset& books)
{
    const int code = books.field(QStringLiteral("CODE_BOOK"))->asInt();
    // One savepoint over the copy and the deletion that follows: a copy
    // failing midway, or a deletion the server refuses, leaves the basket as
    // it was, so the librarian can simply try again.
    m_deleteOperation = std::make_unique<dbkit::Operation>(*C_TR);
    try {
        runStatements(data::forBook(data::kToBasket, code));
    } catch (...) {
        m_deleteOperation.reset();
        throw;
    }
}

void TDM_frm::tBooksAfterDelete(dbkit::Dataset&)
{
    if (m_deleteOperation) {
        m_deleteOperation->commit();
        m_deleteOperation.reset();
    }
}

void TDM_frm::tBooksDeleteError(dbkit::Dataset&)
{
    m_deleteOperation.reset();
}

bool TDM_frm::inBasa(const QString& path) const
{
    return data::namedInDirectory(path, basaDir());
}

void TDM_frm::tBooksBaskBeforeDelete(dbkit::Dataset& basket)
{
    const QString path = basket.field(QStringLiteral("NAME_DIR"))->asString();
    if (path.isEmpty())
        return;
    // A database row is shared input: only a copy in the program's own Basa
    // directory is ever deleted, and only while no catalogue or archive record
    // still names it.
    if (!inBasa(path))
        return;
    try {
        // The basket row itself still names the file.
        if (documentReferences(path) > 1)
            return;
    } catch (const dbkit::Error&) {
        return;  // the purge never reports anything
    }
    // Only the name goes: a read-only copy is removed all the same, and a
    // link or a hard-linked file never passes the removal to another file.
    data::removeName(path);
}

int TDM_frm::documentReferences(const QString& path)
{
    dbkit::Query users;
    users.setDatabase(C_DB);
    users.setSql(QStringLiteral("select count(*) as USERS from (select CODE_BOOK from t_books where name_dir = :p "
                                "union all select CODE_BOOK from t_books_arxiv where name_dir = :p "
                                "union all select CODE_BOOK from t_books_bask where name_dir = :p)"));
    users.setParam(QStringLiteral("p"), path);
    users.open();
    return users.field(QStringLiteral("USERS"))->asInt();
}

void TDM_frm::tSumBookAfterInsert(dbkit::Dataset& sumBook)
{
    const bool computed = SumInsert;
    SumInsert = false;
    if (!computed || !m_sumSource)
        return;
    sumBook.field(QStringLiteral("STATISTIKA"))->setValue(m_sumSource->SumLabel());
    const std::array<int, 34> values = m_sumSource->SumValues();
    for (int i = 0; i < data::kCountedColumns; ++i)
        sumBook.field(QString::fromLatin1(data::kSumColumns[data::kFirstCountedColumn + i].name))->setValue(values[i]);
    sumBook.post();
}
