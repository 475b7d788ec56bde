/*
 * Works out which table a dataset writes and withdraws editing where the current rights do not
 * cover that table. writtenTable() finds the name, mayWrite() maps it to a Right, and the two
 * restrict functions apply the answer to data sources and navigators. They only take abilities
 * away, so the rights must be set before they run, and wider rights set later bring nothing back.
 */
#include "accounts/TfRightsGuard.h"

#include "accounts/Login.h"
#include "data/DM.h"
#include "dbkit/DataSource.h"
#include "dbkit/Query.h"
#include "dbkit/Table.h"
#include "uikit/DbNavigator.h"

#include <QRegularExpression>
#include <QWidget>

namespace accounts {

QString writtenTable(const dbkit::Dataset* dataset)
{
    if (const auto* table = qobject_cast<const dbkit::Table*>(dataset))
        return table->tableName().toUpper();
    const auto* query = qobject_cast<const dbkit::Query*>(dataset);
    if (!query || !query->updateSql())
        return QString();
    static const QRegularExpression target(QStringLiteral("^\\s*(?:insert\\s+into|update)\\s+(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The insert statement is tried first, then the update. From "update T_BOOKS set ..." the
    // pattern captures "T_BOOKS"; the upper-casing is needed because mayWrite() compares exactly.
    for (const QString& sql : {query->updateSql()->insertSql(), query->updateSql()->modifySql()}) {
        const QRegularExpressionMatch m = target.match(sql);
        if (m.hasMatch())
            return m.captured(1).toUpper();
    }
    return QString();
}

bool mayWrite(const Rights& rights, const QString& table)
{
    // No name means that no written table was found, so there is nothing to restrict.
    if (table.isEmpty())
        return true;
    if (table == QLatin1String("INVENT_BOOK"))
        return rights.may(Right::Registers);
    if (table == QLatin1String("T_SUM_BOOK1"))
        return rights.may(Right::SumBook);
    // Shared by two kinds of work, so either right is enough.
    if (table == QLatin1String("T_PREDMET"))
        return rights.may(Right::Catalogue) || rights.may(Right::Faculty);
    // Whole names are compared, not prefixes: T_BETW belongs here, while T_BETW_SERIES goes on to
    // the catalogue rule at the end and T_BETW_SERIES_BASK to the basket rule.
    for (const char* faculty : {"T_FACULTY", "T_SUBFACULTY", "T_SPETHIAL", "T_BETW", "T_CONTINGENT", "T_STUDY_PLAN",
                                "T_PROVISION_NORM"})
        if (table == QLatin1String(faculty))
            return rights.may(Right::Faculty);
    if (table.endsWith(QLatin1String("_BASK")) || table.endsWith(QLatin1String("_ARXIV")))
        return rights.may(Right::BasketArchive);
    // Has to stand before the final return, which would let a cataloguer edit the history. Here
    // even full rights get false.
    if (table == QLatin1String("T_HISTORY"))
        return false;
    return rights.may(Right::Catalogue);
}

void restrictDataModule(TDM_frm& dm)
{
    const Rights& rights = currentRights();
    for (dbkit::DataSource* source : dm.findChildren<dbkit::DataSource*>())
        if (source->dataset() && !mayWrite(rights, writtenTable(source->dataset())))
            source->setAutoEdit(false);
}

void restrictWindow(QWidget* window)
{
    if (!window)
        return;
    const Rights& rights = currentRights();
    using N = uikit::DbNavigator;
    for (N* navigator : window->findChildren<N*>()) {
        dbkit::DataSource* source = navigator->dataSource();
        if (!source || !source->dataset() || mayWrite(rights, writtenTable(source->dataset())))
            continue;
        // Clears just these five bits, so the other buttons, and any already hidden, stay as they
        // were.
        navigator->setVisibleButtons(navigator->visibleButtons() & ~(N::Insert | N::Delete | N::Edit | N::Post | N::Cancel));
    }
}

} // namespace accounts
