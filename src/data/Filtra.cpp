// The criterion list and the criterion filter builder: one statement per
// criterion and book table, composed only from fixed fragments; the pattern
// always travels as :fin.

#include "data/Criteria.h"
#include "data/DM.h"
#include "dbkit/Error.h"
#include "dbkit/Query.h"

namespace {

const char* const kItems[data::kCriterionCount] = {
    "название",     "издательство",   "издание",        "год издания",          "автор",
    "штрих-код",    "инвентарный номер ", "рубрика",    "серия",                "авторский знак",
    "клас.индекс основной", "клас.индекс дополнительный", "примечание", "аннотация",
};

struct Criterion {
    // %1 stands for the book table, %2 for the suffix of its link tables
    // ("" or "_ARXIV"), %3 for the heading link's code column.
    const char* from;
    const char* compared;
    bool integer = false;  // compared through its text form
};

// The archive joins its own link tables, as FIND_BOOKS_ARXIV does: an
// archived book is found by the authors, inventory numbers, headings and
// series it was archived with, also once its catalogue copy is gone.
const Criterion kCriteria[data::kCriterionCount] = {
    {"%1 B", "B.NAME_BOOK"},
    {"T_PUBLISHING_HOUSE P INNER JOIN %1 B ON P.CODE_PUBLISHING = B.CODE_PUBLISHING", "P.PUBLISHING_HOUSE"},
    {"T_ISSUE I INNER JOIN %1 B ON I.CODE_ISSUE = B.CODE_ISSUE", "I.ISSUE"},
    {"T_YEAR Y INNER JOIN %1 B ON Y.CODE_YEAR = B.CODE_YEAR", "Y.\"YEAR\"", true},
    {"%1 B INNER JOIN (T_AUTORS A INNER JOIN T_AUTORS_BOOK%2 L ON A.CODE_AUTOR = L.CODE_AUTOR) "
     "ON B.CODE_BOOK = L.CODE_BOOK",
     "A.AUTOR"},
    {"%1 B", "B.CODE_BOOK", true},
    {"%1 B INNER JOIN T_BETW_INV_NUMBER%2 L ON B.CODE_BOOK = L.CODE_BOOK", "L.INV_NUMBER"},
    {"%1 B INNER JOIN (T_HEADING H INNER JOIN T_BETW_HEADING%2 L ON H.CODE_HEADING = L.%3) "
     "ON B.CODE_BOOK = L.CODE_BOOK",
     "H.HEADING"},
    {"%1 B INNER JOIN (T_SERIES S INNER JOIN T_BETW_SERIES%2 L ON S.CODE_SERIES = L.CODE_SERIES) "
     "ON B.CODE_BOOK = L.CODE_BOOK",
     "S.SERIES"},
    {"T_AUTORS_SIGN S INNER JOIN %1 B ON S.CODE_AUTORS_SIGN = B.CODE_AUTOR_SIGN", "S.AUTORS_SIGN"},
    {"%1 B", "B.INDE_"},
    {"%1 B", "B.PADDING_INDEX"},
    {"%1 B", "B.NOTE"},
    {"%1 B", "B.SUMMARY"},
};

} // namespace

namespace data {

QStringList criterionItems()
{
    QStringList items;
    for (const char* item : kItems)
        items << QString::fromUtf8(item);
    return items;
}

QStringList cardCriterionItems()
{
    QStringList items = criterionItems();
    items.last() = QStringLiteral("Аннотация");
    return items;
}

QStringList archiveCriterionItems()
{
    return criterionItems().mid(0, kArchiveCriterionCount);
}

QString filterStatement(int criterion, bool archive)
{
    if (criterion < 0 || criterion >= kCriterionCount)
        return QString();
    const Criterion& c = kCriteria[criterion];
    // The archive's heading link spells its code column with a zero.
    // Replaced rather than arg()'d: most fragments use only some of the three.
    const QString from = QString::fromLatin1(c.from)
                             .replace(QLatin1String("%1"), archive ? QStringLiteral("T_BOOKS_ARXIV") : QStringLiteral("T_BOOKS"))
                             .replace(QLatin1String("%2"), archive ? QStringLiteral("_ARXIV") : QString())
                             .replace(QLatin1String("%3"), archive ? QStringLiteral("C0DE_HEADING") : QStringLiteral("CODE_HEADING"));
    const QString column = QString::fromLatin1(c.compared);
    const QString compared = c.integer ? integerAsText(column) : column;
    // The casts make both sides text: left alone, :fin takes the compared
    // column's type, and a letter in a year or a pattern longer than the
    // column is an error instead of no match.
    return QStringLiteral("SELECT B.* FROM %1 WHERE UPPER(%2) LIKE '%' || %3 || '%'")
        .arg(from, compared, patternParameter());
}

QString indexedFilterStatement(int criterion)
{
    if (criterion < 0 || criterion >= kCriterionCount)
        return QString();
    // FIND_BOOKS gives a book once per matching value, as the joins of the
    // plain statement do; the book's own row comes by its key.
    return QStringLiteral("SELECT B.* FROM FIND_BOOKS(%1, %2) F INNER JOIN T_BOOKS B ON B.CODE_BOOK = F.Q_CODE_BOOK")
        .arg(criterion)
        .arg(patternParameter());
}

bool indexAnswers(dbkit::Database* database, int criterion, const QString& pattern)
{
    if (!database || !database->connected() || criterion < 0 || criterion >= kCriterionCount || pattern.isEmpty()
        || pattern.contains(QLatin1Char('%')) || pattern.contains(QLatin1Char('_')))
        return false;
    try {
        dbkit::Query plan;
        plan.setDatabase(database);
        plan.setSql(QStringLiteral("SELECT GLEN FROM FIND_PLAN(:crit, :fin)"));
        plan.setParam(QStringLiteral("crit"), criterion);
        plan.setParam(QStringLiteral("fin"), pattern);
        plan.open();
        return !plan.isEmpty() && plan.field(QStringLiteral("GLEN"))->asInt() > 0;
    } catch (const dbkit::Error&) {
        // A catalogue without the index: the plain statement answers.
        return false;
    }
}

} // namespace data

void TDM_frm::Filtra(int criterion, const QString& pattern, bool archive)
{
    const QString statement = data::filterStatement(criterion, archive);
    if (statement.isEmpty())
        return;
    FilterStatement = statement;
    FilterPattern = pattern;
}
