// The summary book's statistics as the data module serves them: the period
// sums, the state a count builds on, the computed rows, and the unit the
// three rows of one count are written in.

#include "data/DM.h"
#include "data/SumBookColumns.h"
#include "dbkit/Operation.h"

void TDM_frm::runAsOne(const std::function<void()>& body, dbkit::Dataset* refresh)
{
    try {
        dbkit::Operation operation(*C_TR);
        body();
        operation.commit();
    } catch (...) {
        // The savepoint is gone; the rows the unit posted are still cached.
        if (refresh && refresh->active()) {
            refresh->cancel();
            refresh->close();
            refresh->open();
        }
        throw;
    }
}

std::array<int, 34> TDM_frm::Summa(int crit, const QString& start, const QString& end)
{
    qSum->close();
    qSum->setParam(QStringLiteral("crit"), crit);
    qSum->setParam(QStringLiteral("year"), start);
    qSum->setParam(QStringLiteral("year1"), end);
    qSum->open();
    // Read by position: result column i feeds counted column 5 + i.
    const QList<dbkit::Field*> fields = qSum->fields();
    std::array<int, 34> sums{};
    for (int i = 0; i < data::kCountedColumns && i < fields.size(); ++i)
        sums[i] = fields[i]->asInt();
    return sums;
}

std::optional<std::array<int, 34>> TDM_frm::SumState(const QString& label)
{
    openList(tSumBook);
    dbkit::Dataset& book = *tSumBook;
    const dbkit::Field* statistika = book.field(QStringLiteral("STATISTIKA"));
    book.fetchAll();
    int found = -1;
    for (int row = book.fetchedRowCount() - 1; row >= 0 && found < 0; --row)
        if (book.value(row, statistika).toString().startsWith(label))
            found = row;
    if (found < 0 || book.value(found, statistika).toString() != label)
        return std::nullopt;
    std::array<int, 34> values{};
    for (int i = 0; i < data::kCountedColumns; ++i)
        values[i] = book.value(found, QString::fromLatin1(data::kSumColumns[data::kFirstCountedColumn + i].name)).toInt();
    return values;
}

QList<int> TDM_frm::sumRowsLabelled(const QStringList& labels)
{
    openList(tSumBook);
    dbkit::Dataset& book = *tSumBook;
    const dbkit::Field* statistika = book.field(QStringLiteral("STATISTIKA"));
    book.fetchAll();
    QList<int> rows;
    for (int row = 0; row < book.fetchedRowCount(); ++row)
        if (labels.contains(book.value(row, statistika).toString()))
            rows << row;
    return rows;
}

bool TDM_frm::SumCounted(const QStringList& labels)
{
    return !sumRowsLabelled(labels).isEmpty();
}

void TDM_frm::SumRemove(const QStringList& labels)
{
    tSumBook->checkBrowseMode();
    // From the last one, so the rows still to go keep their places.
    const QList<int> rows = sumRowsLabelled(labels);
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        tSumBook->setCurrentRow(*it);
        tSumBook->remove();
    }
}

void TDM_frm::SumAppend(TSumSource* source)
{
    setSumSource(source);
    openList(tSumBook);
    SumInsert = true;
    // At the end, where the stored order puts it, so the latest record of a
    // label is also the last one in view.
    tSumBook->append();
}

void TDM_frm::releaseSumSource(const TSumSource* source)
{
    if (m_sumSource == source)
        m_sumSource = nullptr;
}
