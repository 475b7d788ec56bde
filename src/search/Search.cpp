// The search window: creation, quick find and the lower strip (the catalogue
// card and the printed list). The filter page is SearchFilters.cpp, the
// controls and their places SearchLayout.cpp.

#include "search/Search.h"
#include "catalog/Catalog.h"
#include "data/Criteria.h"
#include "data/DM.h"
#include "forms/QuickFind.h"
#include "reports/TfQvickRep.h"
#include "uikit/Application.h"
#include "uikit/Controls.h"
#include "uikit/DbGrid.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/Handler.h"
#include "uikit/Look.h"
#include "uikit/MdiChild.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <memory>

// Brings the search window to life: it runs the create methods, connects controls to handlers,
// sets the starting state and serves the card, print and close actions. Six Reference records,
// filled while the filter page is built, carry the controls and shared queries of the reference
// filters, so connectHandlers can wire them in one loop. A user's edit travels from the control's
// signal to a handler of this class, while the books come from the data module DM_frm, which must
// exist before a window is constructed. fSearch follows the window constructed last.
TfSearch* fSearch = nullptr;

// The order of the calls matters. PageControl1 must exist before the two pages are added to it,
// and nameControls and connectHandlers read pointers that the create methods set. FormCreate comes
// after connectHandlers, so a signal it does not block already reaches its handler.
TfSearch::TfSearch(QMdiArea* frame)
{
    fSearch = this;
    setObjectName(QStringLiteral("fSearch"));
    setWindowTitle(QStringLiteral("Поиск"));
    uikit::Look::applyWindowFont(this);
    setFixedSize(709, 476);

    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(0, 0, 709, 220);
    createQuickFindPage();
    createFilterPage();
    createBookList();
    createLowerStrip();
    nameControls();
    connectHandlers();
    FormCreate();
    uikit::MdiChild::show(this, frame);
    // The window opens on the publisher filter: the librarian types at once.
    ePublishing->setFocus();
}

TfSearch::~TfSearch()
{
    // An older window must not clear the pointer to a newer one. With A opened and then B,
    // destroying A leaves fSearch at B, while destroying B sets it to null even if A is still
    // open.
    if (fSearch == this)
        fSearch = nullptr;
}

void TfSearch::FormCreate()
{
    // The handlers are connected by now, so the signals are blocked: a changed index would
    // otherwise run a condition handler before the user has chosen anything.
    for (QComboBox* mode : {cbAutoFiltP, cbAutoFiltI, cbAutoFiltH, cbAutoFiltS, cbAutoFiltA, cbAutoFiltAS}) {
        const QSignalBlocker quiet(mode);
        mode->setCurrentIndex(data::kModeNone);
    }
    {
        const QSignalBlocker quiet1(cbLogLeft), quiet2(cbLog), quiet3(cbLogRicht), quiet4(cbFind);
        // The enum values serve as positions in the boxes, so they must match the item order given
        // in createYearTab. The range row starts as >= AND <=, so bounds of 1990 and 2000 describe
        // both years and those between.
        cbLogLeft->setCurrentIndex(int(data::YearOperator::GreaterOrEqual));
        cbLog->setCurrentIndex(int(data::YearConnective::And));
        cbLogRicht->setCurrentIndex(int(data::YearOperator::LessOrEqual));
        cbFind->setCurrentIndex(0);
    }
    // Not blocked, unlike the boxes above: the new button goes from off to on, so its toggled
    // signal runs eYearChange once during construction.
    rbSampleYear->setChecked(true);
    rbFind1->setChecked(true);
    // A look-up run in an earlier search window is still there to show.
    for (Reference& r : m_references) {
        r.selectedCount->setText(QStringLiteral("0"));
        showActiveCount(r);
    }
}

// --- quick find

void TfSearch::cbFindChange()
{
    // A pattern typed for one criterion is not carried over to the next.
    EditFind->clear();
}

// --- the lower strip

void TfSearch::bCatalogClick()
{
    new TfCatalog(uikit::MdiChild::frameOf(this));
}

void TfSearch::closeEvent(QCloseEvent* event)
{
    // An edit begun in the book list is posted, or the window stays with it.
    uikit::MdiChild::closeAfter(event, [] { DM_frm->Post(); });
}

void TfSearch::PrintClick()
{
    // The form is destroyed when this method ends, which is late enough because preview returns
    // after the preview is closed. It prints the shared book list as the filters left it, not a
    // copy made for this window.
    auto form = std::make_unique<reports::TfQvickRep>();
    form->setTitle(QStringLiteral("Найденные книги"));
    form->setDataset(DM_frm->tBooks);
    form->preview();
}

// --- wiring

using uikit::on;

void TfSearch::connectHandlers()
{
    m_quickFind->connectHandlers();
    on(cbFind, &QComboBox::currentIndexChanged, this, &TfSearch::cbFindChange);

    using Handler = void (TfSearch::*)();
    struct ReferenceHandlers {
        Handler pattern, condition, mouseUp;
    };
    // Rows stand in the order of m_references: publishers, editions, headings, series, authors,
    // signs. The loop pairs them by index, so row 4 must hold the author handlers because
    // createFilterPage puts the author tab in record 4. Reordering one table means reordering the
    // other.
    const ReferenceHandlers handlers[6] = {
        {&TfSearch::ePublishingChange, &TfSearch::cbAutoFiltPChange, &TfSearch::grPublishingMouseUp},
        {&TfSearch::eIssueChange, &TfSearch::cbAutoFiltIChange, &TfSearch::grIssueMouseUp},
        {&TfSearch::eHEADINGChange, &TfSearch::cbAutoFiltHChange, &TfSearch::grHeadingMouseUp},
        {&TfSearch::eSERIESChange, &TfSearch::cbAutoFiltSChange, &TfSearch::grSeriesMouseUp},
        {&TfSearch::eAutorChange, &TfSearch::cbAutoFiltAChange, &TfSearch::grAutorMouseUp},
        {&TfSearch::eAutSingChange, &TfSearch::cbAutoFiltASChange, &TfSearch::grAutSingMouseUp},
    };
    for (size_t i = 0; i < m_references.size(); ++i) {
        Reference& r = m_references[i];
        on(r.pattern, &QLineEdit::textChanged, this, handlers[i].pattern);
        on(r.mode, &QComboBox::currentIndexChanged, this, handlers[i].condition);
        // Picking a list entry runs the same handler as changing the mode, since the entry is one
        // of the inputs of that condition.
        on(r.list, &uikit::DbLookupComboBox::picked, this, handlers[i].condition);
        on(r.grid, &uikit::DbGrid::mouseReleased, this, handlers[i].mouseUp);
        // The look-up is shared: a run in another search window shows here too.
        connect(r.lookup, &dbkit::Dataset::stateChanged, this, [this, &r] { showActiveCount(r); });
    }
    on(ePublishing1, &QLineEdit::textChanged, this, &TfSearch::ePublishing1Change);
    on(eHeading1, &QLineEdit::textChanged, this, &TfSearch::eHeading1Change);
    on(eSeries1, &QLineEdit::textChanged, this, &TfSearch::eSeries1Change);

    on(eYear, &QLineEdit::textChanged, this, &TfSearch::eYearChange);
    on(eYear1, &QLineEdit::textChanged, this, &TfSearch::eYear1Change);
    on(cbYear, &uikit::DbLookupComboBox::picked, this, &TfSearch::cbYearClick);
    // Switched on, a radio button runs its year handler.
    connect(rbSampleYear, &QRadioButton::toggled, this, [this](bool checked) {
        // toggled also fires for the button being switched off. Without this test, moving from
        // sample to range would run both year handlers.
        if (checked)
            uikit::guarded([this] { eYearChange(); });
    });
    connect(rbDiapozonYear, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            uikit::guarded([this] { eYearLeftChange(); });
    });
    // Both bounds, both operators and the connective lead to one handler, so a change in one part
    // is handled for the range as a whole.
    on(eYearLeft, &QLineEdit::textChanged, this, &TfSearch::eYearLeftChange);
    on(eYearRicht, &QLineEdit::textChanged, this, &TfSearch::eYearLeftChange);
    // The left operator takes effect at once as well: a librarian who turns
    // ">=" into ">" expects the range to follow.
    on(cbLogLeft, &QComboBox::currentIndexChanged, this, &TfSearch::eYearLeftChange);
    on(cbLog, &QComboBox::currentIndexChanged, this, &TfSearch::eYearLeftChange);
    on(cbLogRicht, &QComboBox::currentIndexChanged, this, &TfSearch::eYearLeftChange);

    on(eInvNumber, &QLineEdit::textChanged, this, &TfSearch::eInvNumberChange);
    on(eIndex, &QLineEdit::textChanged, this, &TfSearch::eIndexChange);
    on(ePIndex, &QLineEdit::textChanged, this, &TfSearch::ePIndexChange);
    on(eAccent_code, &QLineEdit::textChanged, this, &TfSearch::eAccent_codeChange);
    on(eNote, &QLineEdit::textChanged, this, &TfSearch::eNoteChange);
    on(eSummary, &QLineEdit::textChanged, this, &TfSearch::eSummaryChange);
    on(eName, &QLineEdit::textChanged, this, &TfSearch::eNameChange);
    on(eName1, &QLineEdit::textChanged, this, &TfSearch::eName1Change);

    on(bSetFilt, &QPushButton::clicked, this, &TfSearch::bSetFiltClick);
    on(bDelFilt, &QPushButton::clicked, this, &TfSearch::bDelFiltClick);
    on(bClearFilt, &QPushButton::clicked, this, &TfSearch::bClearFiltClick);

    on(bCatalog, &QPushButton::clicked, this, &TfSearch::bCatalogClick);
    on(Print, &QPushButton::clicked, this, &TfSearch::PrintClick);
}
