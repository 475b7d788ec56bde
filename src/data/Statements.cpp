#include "data/Statements.h"

namespace data {

const QString kBooksAtStart = QStringLiteral(" SELECT * FROM T_BOOKS ORDER BY name_book");
const QString kBooksByName = QStringLiteral("SELECT * FROM t_books ORDER BY name_book");
const QString kBooksUnordered = QStringLiteral("SELECT * FROM t_books ");
const QString kArchiveBooks = QStringLiteral("SELECT * FROM T_BOOKS_ARXIV");
const QString kArchiveBooksUnordered = QStringLiteral("SELECT * FROM t_books_arxiv ");

namespace {

// A book and its five lists, with the columns the copies move, in the order
// of the tables' definitions: the copies are positional.
struct Copied {
    const char* table;
    const char* columns;
};
const Copied kCopied[] = {
    {"t_books", "CODE_BOOK,name_book,code_publishing,code_year,amount_pages,code_issue,photo,summary,note,inde_,"
                "padding_index,code_autor_sign,amount_volumes,amount_copies,data,name_dir"},
    {"t_autors_book", "CODE_BOOK,CODE_AUTOR,CODE_CATEGORY_AUT"},
    {"t_betw_heading", "CODE_BOOK,CODE_HEADING"},
    {"t_betw_inv_number", "CODE_BOOK,INV_NUMBER"},
    {"t_betw_predmet", "CODE_BOOK,CODE_PREDMET"},
    {"t_betw_series", "CODE_BOOK,CODE_SERIES"},
};

enum Direction { Out, In };

// "INSERT INTO <to> select <columns> from <from> where code_book = ", with
// the twin table (suffix `twin`) as the target (Out) or the source (In).
QStringList copies(const char* twin, Direction direction)
{
    QStringList statements;
    for (const Copied& c : kCopied) {
        const QString table = QString::fromLatin1(c.table);
        const QString other = table + QString::fromLatin1(twin);
        const QString to = direction == Out ? other : table;
        const QString from = direction == Out ? table : other;
        // The basket's book statement has always had two blanks before
        // "select"; the text is kept as it is.
        const QString gap = direction == Out && &c == kCopied && QLatin1String(twin) == QLatin1String("_bask")
            ? QStringLiteral("  ")
            : QStringLiteral(" ");
        statements << QStringLiteral("INSERT INTO ") + to + gap + QStringLiteral("select ")
                + QString::fromLatin1(c.columns) + QStringLiteral(" from ") + from
                + QStringLiteral(" where code_book = ");
    }
    return statements;
}

} // namespace

const QStringList kToBasket = copies("_bask", Out);
const QStringList kToArchive = copies("_arxiv", Out);
const QStringList kFromBasket = copies("_bask", In) << QStringLiteral("DELETE from t_books_bask where code_book = ");

QStringList forBook(const QStringList& statements, int code)
{
    QStringList result;
    result.reserve(statements.size());
    for (const QString& s : statements)
        result << s + QString::number(code);
    return result;
}

bool entersRegistrationBook(int copies)
{
    return copies >= kRegistrationCopies;
}

bool copiesMatchNumbers(int copies, int numbers)
{
    return (entersRegistrationBook(copies) && numbers == 1) || copies == numbers;
}

namespace {

// The entries as written, the book's code at `code`.
QString intoRegistrationBookAt(const QString& code)
{
    return QStringLiteral("INSERT into INVENT_BOOK (CODE_BOOK) VALUES(") + code + QLatin1Char(')');
}

QString intoInventoryBookAt(const QString& code)
{
    return QStringLiteral("INSERT INTO INVENT_BOOK(CODE_BOOK,INV_NUMBER) select CODE_BOOK,INV_NUMBER from "
                          "t_betw_inv_number where code_book = ")
        + code;
}

} // namespace

QString intoRegistrationBook(int code)
{
    return intoRegistrationBookAt(QString::number(code));
}

QString intoInventoryBook(int code)
{
    return intoInventoryBookAt(QString::number(code));
}

QString registerEntry(int code, int copies)
{
    return entersRegistrationBook(copies) ? intoRegistrationBook(code) : intoInventoryBook(code);
}

QString registerEntryOfCode(int copies)
{
    const QString code = QStringLiteral("?");
    return entersRegistrationBook(copies) ? intoRegistrationBookAt(code) : intoInventoryBookAt(code);
}

} // namespace data
