/*
 * Reads label items from the book tables and puts them in the order they are printed. Both item
 * queries share one SELECT and one row loop, select(), which hands each row to a callback.
 * Ordering and range tests on inventory numbers happen here in memory through naturalLess(),
 * because the order it defines is not the plain text order of the database.
 */
#include "labels/LabelReader.h"

#include "dbkit/Field.h"
#include "dbkit/Query.h"

#include <QHash>

#include <algorithm>

namespace labels {

namespace {

// Book codes are the program's own integers, so they may stand in the
// statement; the engine takes at most 1500 of them in one IN list.
constexpr qsizetype kCodesPerStatement = 1000;

// Gives one row per copy. The left joins keep books that have no author sign or no copies; the
// latter yield a single row with a null INV_NUMBER. The trailing space lets a WHERE clause be
// appended.
const QString kSelect = QStringLiteral(
    "SELECT b.CODE_BOOK, b.NAME_BOOK, b.INDE_, s.AUTORS_SIGN, i.INV_NUMBER FROM T_BOOKS b "
    "LEFT JOIN T_AUTORS_SIGN s ON s.CODE_AUTORS_SIGN = b.CODE_AUTOR_SIGN "
    "LEFT JOIN T_BETW_INV_NUMBER i ON i.CODE_BOOK = b.CODE_BOOK ");

template <typename Each>
void select(dbkit::Database* database, const QString& sql, Each each)
{
    dbkit::Query q;
    q.setDatabase(database);
    q.setSql(sql);
    q.open();
    for (; !q.eof(); q.next()) {
        LabelItem item;
        item.code = q.field(QStringLiteral("CODE_BOOK"))->asInt();
        item.title = q.field(QStringLiteral("NAME_BOOK"))->asString();
        item.index = q.field(QStringLiteral("INDE_"))->asString();
        item.authorSign = q.field(QStringLiteral("AUTORS_SIGN"))->asString();
        // Trailing blanks would count in the comparison: "И-10 " sorts after "И-10" and would drop
        // out of a range ending there.
        item.inventoryNumber = q.field(QStringLiteral("INV_NUMBER"))->asString().trimmed();
        each(item);
    }
    q.close();
}

// Walks both strings together, a whole digit run or a single character at a time, and returns a
// negative, zero or positive number.
int compareChunks(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i].isDigit(), db = b[j].isDigit();
        if (da && db) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            QStringView na = QStringView(a).mid(i, ei - i), nb = QStringView(b).mid(j, ej - j);
            // Leading zeros are dropped down to the last digit, so "007" equals "7" and "000"
            // still leaves "0".
            while (na.size() > 1 && na.front() == QLatin1Char('0'))
                na = na.mid(1);
            while (nb.size() > 1 && nb.front() == QLatin1Char('0'))
                nb = nb.mid(1);
            // Without leading zeros the longer run is the larger number; runs of equal length
            // compare correctly as text, and no integer can overflow.
            if (na.size() != nb.size())
                return na.size() < nb.size() ? -1 : 1;
            if (const int c = na.compare(nb); c != 0)
                return c;
            i = ei;
            j = ej;
        } else {
            const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
            if (ca != cb)
                return ca < cb ? -1 : 1;
            ++i;
            ++j;
        }
    }
    // One string is a prefix of the other as far as compared, and the one with something left over
    // comes later.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

bool naturalLess(const QString& a, const QString& b)
{
    return compareChunks(a, b) < 0;
}

QList<LabelItem> LabelReader::forBooks(const QList<int>& codes) const
{
    QHash<int, QList<LabelItem>> byCode;
    // 2500 codes make three statements of 1000, 1000 and 500; an empty list makes none, so IN ()
    // is never sent.
    for (qsizetype at = 0; at < codes.size(); at += kCodesPerStatement) {
        QStringList list;
        for (int code : codes.mid(at, kCodesPerStatement))
            list.append(QString::number(code));
        select(m_database, kSelect + QStringLiteral("WHERE b.CODE_BOOK IN (%1)").arg(list.join(QLatin1Char(','))),
               [&](const LabelItem& item) { byCode[item.code].append(item); });
    }
    QList<LabelItem> out;
    for (int code : codes) {
        // Following `codes` restores the caller's order, which the rows do not keep. take()
        // empties the entry, so a code met again adds nothing at its second place.
        QList<LabelItem> copies = byCode.take(code);
        std::stable_sort(copies.begin(), copies.end(), [](const LabelItem& a, const LabelItem& b) {
            return naturalLess(a.inventoryNumber, b.inventoryNumber);
        });
        out.append(copies);
    }
    return out;
}

QList<LabelItem> LabelReader::forInventoryRange(const QString& from, const QString& to) const
{
    QList<LabelItem> out;
    const QString low = from.trimmed(), high = to.trimmed();
    select(m_database, kSelect + QStringLiteral("WHERE i.INV_NUMBER IS NOT NULL"), [&](const LabelItem& item) {
        // Both ends are included: the number is not below `low` and `high` is not below the
        // number.
        if (!naturalLess(item.inventoryNumber, low) && !naturalLess(high, item.inventoryNumber))
            out.append(item);
    });
    std::stable_sort(out.begin(), out.end(), [](const LabelItem& a, const LabelItem& b) {
        return naturalLess(a.inventoryNumber, b.inventoryNumber);
    });
    return out;
}

QList<int> LabelReader::allBooks() const
{
    QList<int> codes;
    dbkit::Query q;
    q.setDatabase(m_database);
    q.setSql(QStringLiteral("SELECT CODE_BOOK FROM T_BOOKS ORDER BY CODE_BOOK"));
    q.open();
    for (; !q.eof(); q.next())
        codes.append(q.field(QStringLiteral("CODE_BOOK"))->asInt());
    q.close();
    return codes;
}

} // namespace labels
