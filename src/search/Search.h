#pragma once
// The search window: quick find of books by any of the fourteen criteria,
// and the composite filters that narrow the shared book list by titles,
// reference lists, years, inventory numbers, indexes, note and summary. It
// owns no data: every control is bound to the data module, and the book list
// it filters is the one every window shows. Each window keeps its own
// partial conditions; the look-up lists behind its grids are shared.

#include "data/SearchFilter.h"

#include <QWidget>

#include <array>

class QCloseEvent;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace dbkit {
class Query;
}

namespace forms {
class QuickFind;
}

namespace uikit {
class DbEdit;
class DbGrid;
class DbImage;
class DbLookupComboBox;
class MultiRowTabWidget;
} // namespace uikit

class TfSearch : public QWidget {
    Q_OBJECT
public:
    // The partial conditions in the order the statement joins them.
    enum Condition {
        cPaddingIndex, cIndex, cInvNumber, cPublishers, cEditions, cHeadings, cSeries, cAutors,
        cAutorSigns, cYear, cAccentCode, cNote, cSummary, ConditionCount
    };

    // With a frame the window becomes one of its children, centred in it.
    explicit TfSearch(QMdiArea* frame = nullptr);
    ~TfSearch() override;

    // The apostrophe rule: every apostrophe becomes a blank.
    static QString Check(const QString& text);
    // The partial condition of a reference filter by its mode.
    static data::SearchTerm Filta(int mode, const QStringList& selected, const QString& pattern,
                                  const QString& listEntry, int criterion);
    // Re-runs the shared book list with the filters, or without them.
    void Filtt(bool withFilters);

    const data::SearchTerm& partialCondition(Condition c) const { return m_conditions[c]; }

    // --- pages
    QTabWidget* PageControl1;
    QWidget *TabSheet2, *TabSheet3;  // "Поиск", "Фильтр"

    // --- quick find
    QLabel *Label1, *Label2, *Label3;
    QLineEdit* EditFind;
    QComboBox* cbFind;
    QPushButton* bFind;
    QFrame* Bevel1;
    QRadioButton *rbFind1, *rbFind2;
    uikit::DbGrid* GridFind;

    // --- filters
    uikit::MultiRowTabWidget* cb;
    QWidget *TabSheet4, *TabSheet5, *TabSheet6, *TabSheet7, *TabSheet8, *TabSheet9, *TabSheet10, *TabSheet11,
        *TabSheet12, *TabSheet13, *TabSheet14, *TabSheet1, *TabSheet19, *TabSheet18;
    QLineEdit *ePublishing, *eIssue, *eAutor, *eHEADING, *eSERIES, *eAutSing;
    uikit::DbLookupComboBox *lcbPublishing, *lcbIssue, *lcbAutor, *lcbHEADING, *lcbSERIES, *lcbAutSing;
    QComboBox *cbAutoFiltP, *cbAutoFiltI, *cbAutoFiltA, *cbAutoFiltH, *cbAutoFiltS, *cbAutoFiltAS;
    uikit::DbGrid *grPublishing, *grIssue, *grAutor, *grHeading, *grSeries, *grAutSing;
    QLineEdit *eSelectP, *eAllP, *eSelectI, *Edit7, *eSelectA, *eAllA, *eSelectH, *eAllH, *eSelectS, *eAllS,
        *eSelectAS, *eAllAS;
    QRadioButton *rbSampleYear, *rbDiapozonYear;
    QLineEdit *eYear, *eYearLeft, *eYearRicht;
    uikit::DbLookupComboBox* cbYear;
    QComboBox *cbLogLeft, *cbLog, *cbLogRicht;
    QLineEdit *eAccent_code, *eInvNumber, *eIndex, *ePIndex, *eName, *eSummary, *eNote;
    QPushButton *bSetFilt, *bDelFilt, *bClearFilt;
    QLineEdit *eName1, *ePublishing1, *eHeading1, *eSeries1, *eYear1;

    // --- the book list and the current book
    uikit::DbGrid* DBGrid1;
    QTabWidget* PageControl2;
    QWidget *TabSheet15, *TabSheet16, *TabSheet17;  // "Автор", "Рубрика", "Серия"
    uikit::DbGrid *DBGrid8, *DBGrid2, *DBGrid3;
    uikit::DbImage* DBImage3;
    QLabel *Label40, *Label42, *Label41, *Label37;
    QFrame* Panel1;
    uikit::DbEdit *DBEdit7, *DBEdit8, *DBEdit10;
    QPushButton *bCatalog, *Print;

public slots:
    void FormCreate();

    // quick find
    void cbFindChange();

    // reference filters: patterns, conditions, grids
    void ePublishingChange();
    void ePublishing1Change();
    void eIssueChange();
    void eHEADINGChange();
    void eHeading1Change();
    void eSERIESChange();
    void eSeries1Change();
    void eAutorChange();
    void eAutSingChange();
    void cbAutoFiltPChange();
    void cbAutoFiltIChange();
    void cbAutoFiltHChange();
    void cbAutoFiltSChange();
    void cbAutoFiltAChange();
    void cbAutoFiltASChange();
    void grPublishingMouseUp();
    void grIssueMouseUp();
    void grHeadingMouseUp();
    void grSeriesMouseUp();
    void grAutorMouseUp();
    void grAutSingMouseUp();

    // years
    void eYearChange();
    void eYear1Change();
    void cbYearClick();
    void eYearLeftChange();

    // single boxes and the title pair
    void eInvNumberChange();
    void eIndexChange();
    void ePIndexChange();
    void eAccent_codeChange();
    void eNoteChange();
    void eSummaryChange();
    void eNameChange();
    void eName1Change();

    // the three filter buttons
    void bSetFiltClick();
    void bDelFiltClick();
    void bClearFiltClick();

    // the lower strip
    void bCatalogClick();
    void PrintClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // One reference filter's tab: its controls, look-up, list and condition.
    struct Reference {
        QLineEdit* pattern;
        QLineEdit* twin;            // the box in the row below the tabs, or null
        uikit::DbLookupComboBox* list;
        QComboBox* mode;
        uikit::DbGrid* grid;
        QLineEdit* selectedCount;
        QLineEdit* activeCount;
        dbkit::Query* lookup;       // the shared look-up query
        dbkit::Query* listQuery;    // the reference list behind the combo box
        const char* listField;
        const char* emptyRun;       // the pattern that finds nothing
        bool checkLookup;           // the apostrophe rule on the look-up pattern
        int criterion;
        Condition condition;
    };

    void createQuickFindPage();
    void createFilterPage();
    void createReferenceTab(QWidget* page, Reference& r, int modeItems);
    void createYearTab();
    void createBookList();
    void createLowerStrip();
    void connectHandlers();
    void nameControls();

    void referencePatternChanged(Reference& r);
    void referenceConditionChanged(Reference& r);
    void showActiveCount(Reference& r);
    void singleBoxChanged(QLineEdit* box, Condition c);
    // Puts `text` into the twin box unless it already shows it.
    static void copyInto(QLineEdit* twin, const QString& text);

    forms::QuickFind* m_quickFind;
    std::array<Reference, 6> m_references;  // publishers, editions, headings, series, authors, signs
    std::array<data::SearchTerm, ConditionCount> m_conditions;
};

// The most recently created search window.
extern TfSearch* fSearch;
