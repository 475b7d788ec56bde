#pragma once
// The search and filter criteria, in the one order every criterion box, the
// server searches and the filter builder share: the index is the criterion.

#include <QString>
#include <QStringList>

namespace dbkit {
class Database;
}

namespace data {

constexpr int kCriterionCount = 14;
// "штрих-код": the book code, which a scanner reads off the label.
constexpr int kBarcodeCriterion = 5;
// The archive offers the first twelve: no note, no annotation.
constexpr int kArchiveCriterionCount = 12;

// The fourteen items, "название" to "аннотация" ("инвентарный номер " ends
// with a blank).
QStringList criterionItems();
// The catalogue card writes the last item "Аннотация".
QStringList cardCriterionItems();
// The archive's twelve.
QStringList archiveCriterionItems();

// The filter statement of a criterion over the current catalogue or the
// archive: the books whose value under the criterion, upper-cased by the
// server, contains the parameter :fin. Empty for a criterion outside 0..13.
// The archive joins the current link tables (authors, inventory numbers,
// headings, series): an archived book is found through the lists its current
// copy still has.
QString filterStatement(int criterion, bool archive);

// The rows of filterStatement(criterion, false), found through the
// quick-find index (FIND_BOOKS), pattern in :fin: a pattern the index
// answers costs no pass over the catalogue. Empty outside 0..13.
QString indexedFilterStatement(int criterion);

// Whether the quick-find index answers `pattern` (upper-cased) under
// `criterion` better than reading every value: no wild cards, and not so
// common that the plain search is quicker (the server's plan decides).
// False when the database cannot tell.
bool indexAnswers(dbkit::Database* database, int criterion, const QString& pattern);

} // namespace data
