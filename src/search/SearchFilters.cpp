// The filter page of the search window: the pattern pairs, the look-ups of
// the reference filters, the thirteen partial conditions and the three
// buttons. A partial condition changes only through its own triggers; the
// book list is re-run only by the buttons.

#include "search/Search.h"
#include "data/DM.h"
#include "uikit/DbGrid.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

using data::SearchTerm;

// One character replaces one, so the length and caret positions are kept: "l'eau" becomes "l eau".
QString TfSearch::Check(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('\''), QLatin1Char(' '));
    return result;
}

// Turns the mode and its three possible inputs (selected rows, typed pattern, current list entry)
// into a list of values, and wraps that list as a condition on the given criterion.
SearchTerm TfSearch::Filta(int mode, const QStringList& selected, const QString& pattern, const QString& listEntry,
                           int criterion)
{
    return SearchTerm::found(criterion, data::referenceValues(mode, selected, pattern, listEntry));
}

// The equality test ends the echo between paired boxes. Typing "19'" in eYear writes "19 " to
// eYear1, whose handler writes "19 " back to eYear; the handler of eYear then runs again, finds
// both boxes equal and stops.
void TfSearch::copyInto(QLineEdit* twin, const QString& text)
{
    if (!twin || twin->text() == text)
        return;
    // The user may be typing in the twin (an apostrophe just became a
    // blank): the caret stays where it was.
    const int caret = twin->cursorPosition();
    twin->setText(text);
    twin->setCursorPosition(caret);
}

// --- reference filters

void TfSearch::referencePatternChanged(Reference& r)
{
    copyInto(r.twin, r.pattern->text());
    // The twin shows the text as typed; the apostrophe rule touches only the look-up pattern here,
    // and only where the tab asks for it. The partial condition applies the rule regardless.
    const QString text = r.checkLookup ? Check(r.pattern->text()) : r.pattern->text();
    r.lookup->close();
    r.lookup->setParam(QStringLiteral("fin"),
                       text.isEmpty() ? QString::fromLatin1(r.emptyRun) : upperPattern(text));
    r.lookup->open();
    // This comes after the reopening because the condition reads the selected rows out of the
    // look-up's new result.
    referenceConditionChanged(r);
}

void TfSearch::referenceConditionChanged(Reference& r)
{
    // The old condition is dropped first, so if a later step throws, the tab is left with no
    // condition, not one that no longer matches its controls.
    m_conditions[r.condition] = SearchTerm();
    const int mode = r.mode->currentIndex();
    const QString pattern = Check(r.pattern->text());
    QString listEntry;
    if (r.listQuery->active() && !r.listQuery->isEmpty())
        listEntry = r.listQuery->field(QString::fromLatin1(r.listField))->asString();

    // Another window may have reopened the shared look-up since this grid
    // last showed it: rows it no longer has are not selected.
    QList<int> rows;
    if (r.lookup->active())
        rows = r.grid->selectedRows();
    r.selectedCount->setText(QString::number(rows.size()));
    QStringList selected;
    for (int row : rows) {
        // Values are read by moving the current row of the shared look-up, which is left on the
        // last selected row. The first column supplies the value.
        r.lookup->setCurrentRow(row);
        selected << r.lookup->fields().value(0)->asString();
    }
    m_conditions[r.condition] = Filta(mode, selected, pattern, listEntry, r.criterion);
}

// Runs at creation and on each state change of the look-up, so the count also follows runs started
// by other windows; a closed look-up counts as 0.
void TfSearch::showActiveCount(Reference& r)
{
    r.activeCount->setText(r.lookup->active() ? QString::number(r.lookup->recordCount()) : QStringLiteral("0"));
}

// The indexes must follow the order of m_references: 0 publishers, 1 editions, 2 headings, 3
// series, 4 authors, 5 signs.
void TfSearch::ePublishingChange() { referencePatternChanged(m_references[0]); }
// Copying is enough: the changed main box emits its own signal, and that handler runs the look-up.
void TfSearch::ePublishing1Change() { copyInto(ePublishing, ePublishing1->text()); }
void TfSearch::eIssueChange() { referencePatternChanged(m_references[1]); }
void TfSearch::eHEADINGChange() { referencePatternChanged(m_references[2]); }
void TfSearch::eHeading1Change() { copyInto(eHEADING, eHeading1->text()); }
void TfSearch::eSERIESChange() { referencePatternChanged(m_references[3]); }
void TfSearch::eSeries1Change() { copyInto(eSERIES, eSeries1->text()); }
void TfSearch::eAutorChange() { referencePatternChanged(m_references[4]); }
void TfSearch::eAutSingChange() { referencePatternChanged(m_references[5]); }

void TfSearch::cbAutoFiltPChange() { referenceConditionChanged(m_references[0]); }
void TfSearch::cbAutoFiltIChange() { referenceConditionChanged(m_references[1]); }
void TfSearch::cbAutoFiltHChange() { referenceConditionChanged(m_references[2]); }
void TfSearch::cbAutoFiltSChange() { referenceConditionChanged(m_references[3]); }
void TfSearch::cbAutoFiltAChange() { referenceConditionChanged(m_references[4]); }
void TfSearch::cbAutoFiltASChange() { referenceConditionChanged(m_references[5]); }

// A mouse release may have changed the selection, so the condition is rebuilt without running the
// look-up again.
void TfSearch::grPublishingMouseUp() { cbAutoFiltPChange(); }
void TfSearch::grIssueMouseUp() { cbAutoFiltIChange(); }
void TfSearch::grHeadingMouseUp() { cbAutoFiltHChange(); }
void TfSearch::grSeriesMouseUp() { cbAutoFiltSChange(); }
void TfSearch::grAutorMouseUp() { cbAutoFiltAChange(); }
void TfSearch::grAutSingMouseUp() { cbAutoFiltASChange(); }

// --- years

void TfSearch::eYearChange()
{
    // The pair is kept equal even while the range is chosen; only the condition depends on the
    // radio button.
    copyInto(eYear1, Check(eYear->text()));
    if (!rbSampleYear->isChecked())
        return;
    m_conditions[cYear] = eYear->text().isEmpty() ? SearchTerm() : SearchTerm::yearContains(Check(eYear1->text()));
}

void TfSearch::eYear1Change()
{
    copyInto(eYear, Check(eYear1->text()));
}

// The typed year, the picked year and the range share the one cYear slot, so the handler that ran
// last under its own radio button decides. A pick replaces the typed condition but leaves the
// typed text in its box.
void TfSearch::cbYearClick()
{
    if (!rbSampleYear->isChecked())
        return;
    dbkit::Query* years = DM_frm->tYear;
    m_conditions[cYear] = SearchTerm::yearEquals(years->active() && !years->isEmpty()
                                                     ? years->field(QStringLiteral("YEAR"))->value()
                                                     : QVariant());
}

void TfSearch::eYearLeftChange()
{
    if (!rbDiapozonYear->isChecked())
        return;
    // The indexes are cast straight to the enums, so the combo box items must stand in the enum
    // order.
    m_conditions[cYear] = SearchTerm::yearRange(eYearLeft->text(), data::YearOperator(cbLogLeft->currentIndex()),
                                                data::YearConnective(cbLog->currentIndex()),
                                                data::YearOperator(cbLogRicht->currentIndex()), eYearRicht->text());
}

// --- single boxes

void TfSearch::singleBoxChanged(QLineEdit* box, Condition c)
{
    const QString x = Check(box->text());
    switch (c) {
    case cInvNumber:
        // An empty box gives an empty list, not a list holding one empty number.
        m_conditions[c] = SearchTerm::found(data::kByInventoryNumber, x.isEmpty() ? QStringList() : QStringList{x});
        break;
    case cIndex:
        m_conditions[c] = SearchTerm::contains(data::BookColumn::Index, x);
        break;
    case cPaddingIndex:
        m_conditions[c] = SearchTerm::contains(data::BookColumn::PaddingIndex, x);
        break;
    case cNote:
        m_conditions[c] = SearchTerm::contains(data::BookColumn::Note, x);
        break;
    case cSummary:
        m_conditions[c] = SearchTerm::contains(data::BookColumn::Summary, x);
        break;
    // Of the callers below, only the accent code reaches this branch.
    default:
        m_conditions[c] = SearchTerm::codeContains(x);
        break;
    }
}

void TfSearch::eInvNumberChange() { singleBoxChanged(eInvNumber, cInvNumber); }
void TfSearch::eIndexChange() { singleBoxChanged(eIndex, cIndex); }
void TfSearch::ePIndexChange() { singleBoxChanged(ePIndex, cPaddingIndex); }
void TfSearch::eAccent_codeChange() { singleBoxChanged(eAccent_code, cAccentCode); }
void TfSearch::eNoteChange() { singleBoxChanged(eNote, cNote); }
void TfSearch::eSummaryChange() { singleBoxChanged(eSummary, cSummary); }

// The title has no slot in m_conditions; Filtt reads it straight from eName1, so the pair must
// stay equal.
void TfSearch::eNameChange() { copyInto(eName1, Check(eName->text())); }
void TfSearch::eName1Change() { copyInto(eName, Check(eName1->text())); }

// --- assembly and the buttons

void TfSearch::Filtt(bool withFilters)
{
    // The boxes and partial conditions are left alone, so the set button can apply the same
    // filters again.
    if (!withFilters) {
        DM_frm->replaceBookList(DM_frm->tBooks, data::allBooksStatement());
        return;
    }
    // A year is a number: a range side that is not one gets a word of its
    // own, and the book list stays as it was.
    if (const std::optional<QString> bad = m_conditions[cYear].notANumber()) {
        uikit::Dialogs::instance().message(
            this, QStringLiteral("Ошибка"),
            QStringLiteral("Границы диапазона лет должны быть целыми числами, а введено «%1».").arg(*bad));
        return;
    }
    // The conditions are passed in the order of the Condition enum.
    const data::BoundStatement s = data::searchStatement(eName1->text(), {m_conditions.begin(), m_conditions.end()});
    DM_frm->replaceBookList(DM_frm->tBooks, s.sql, s.params);
}

void TfSearch::bSetFiltClick() { Filtt(true); }
void TfSearch::bDelFiltClick() { Filtt(false); }

void TfSearch::bClearFiltClick()
{
    for (QComboBox* mode : {cbAutoFiltP, cbAutoFiltI, cbAutoFiltH, cbAutoFiltS, cbAutoFiltA, cbAutoFiltAS}) {
        const QSignalBlocker quiet(mode);
        mode->setCurrentIndex(0);
    }
    {
        const QSignalBlocker quiet1(cbLogLeft), quiet2(cbLog), quiet3(cbLogRicht);
        cbLogLeft->setCurrentIndex(int(data::YearOperator::GreaterOrEqual));
        cbLog->setCurrentIndex(int(data::YearConnective::And));
        cbLogRicht->setCurrentIndex(int(data::YearOperator::LessOrEqual));
    }
    // The single year is chosen before the boxes are cleared, so clearing the range boxes leaves
    // the year condition alone.
    rbSampleYear->setChecked(true);
    // Signals stay on here: the handlers empty the twin boxes and rerun the look-ups with the
    // pattern that finds nothing.
    for (QLineEdit* box : {ePublishing, eHEADING, eIssue, eSERIES, eAutor, eAutSing, eYear, eYearRicht, eYearLeft,
                           eInvNumber, ePIndex, eIndex, eAccent_code, eNote, eSummary})
        box->clear();
    {
        // Unblocked, a change of criterion would clear the quick find text through cbFindChange.
        const QSignalBlocker quiet(cbFind);
        cbFind->setCurrentIndex(0);
    }
    rbFind1->setChecked(true);
    eName->clear();
    // Clearing a box that is already empty emits no signal, so a condition set another way, such
    // as a year picked from the list, would survive without this.
    m_conditions.fill(SearchTerm());
    Filtt(true);
}
