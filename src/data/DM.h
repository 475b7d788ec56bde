#pragma once
// TDM_frm, the one data module of the program: the connection, the one
// transaction, every dataset, update object and data source, the record rules
// and the filter builder. Windows bind their controls to its data sources and
// call its operations; they never talk SQL to the connection themselves.

#include "dbkit/DataSource.h"
#include "dbkit/Database.h"
#include "dbkit/Query.h"
#include "dbkit/StoredProc.h"
#include "dbkit/Table.h"
#include "dbkit/Transaction.h"
#include "dbkit/UpdateSql.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace dbkit {
class Operation;
}

// The twelve values a duplicate of the current book is filled with.
struct TDuplicateValues {
    QString NAME_BOOK;
    QVariant CODE_PUBLISHING, CODE_YEAR, AMOUNT_PAGES, CODE_ISSUE;
    QString SUMMARY, NOTE, INDE_, PADDING_INDEX;
    QVariant CODE_AUTOR_SIGN;
    QString AMOUNT_VOLUMES;
    QVariant AMOUNT_COPIES;
};

// What the summary book window that is counting offers for a computed
// totals row. It registers itself just before each insert and unregisters
// when it goes away; the module only reads.
class TSumSource {
public:
    virtual ~TSumSource() = default;
    virtual QString SumLabel() const = 0;
    virtual std::array<int, 34> SumValues() const = 0;
};

class TDM_frm : public QObject {
    Q_OBJECT
public:
    explicit TDM_frm(QObject* parent = nullptr);
    ~TDM_frm() override;  // ends the transaction with a commit

    // Start-up: configuration, connection, opening order. The step that fails
    // throws (one error box through the program's handler); later steps do
    // not run. A failed connection first calls showSetup.
    void DataModuleCreate();

    // Posts the book and its current-catalogue detail rows being edited or
    // inserted, book first; stops at the first failure (it propagates).
    void Post();

    // Prepares FilterStatement (data::filterStatement) and FilterPattern for
    // a criterion 0..13; any other criterion leaves them unchanged.
    void Filtra(int criterion, const QString& pattern, bool archive);

    // --- the book lists: tBooks, and tBooksArxiv for the archive. Windows
    // change what a list shows only through these (DMBookList.cpp).
    // Gives `list` a new statement: first posts what is being edited in it
    // and in its detail lists (a failing post throws and the list stays as it
    // was, edit included), then closes it, replaces the statement, binds
    // `params` and opens it.
    void replaceBookList(dbkit::Query* list, const QString& statement, const QVariantMap& params = {});
    // Narrows tBooks (tBooksArxiv with `archive`) to the books whose value
    // under `criterion` contains `text` (upper-cased here) through Filtra; an
    // empty text gives the list `whenEmpty` instead, the window's own base.
    // Where the quick-find index answers the pattern, tBooks runs
    // data::indexedFilterStatement (the same rows) instead of FilterStatement.
    void filterBookList(int criterion, const QString& text, bool archive, const QString& whenEmpty);
    // tBooks with its start-up statement (data::kBooksAtStart) again.
    void restoreBookList();
    // Reopens `list` with the statement it has, posting first: books added
    // since are listed, a filter in force stays.
    // The current row stays current where it still exists.
    void reopenBookList(dbkit::Query* list);
    // Posts `list` where it is being edited, then reopens it, staying on the
    // row whose `keyField` it was on where that row still exists (an empty
    // key field: the list starts at its first row).
    void reopenList(dbkit::Dataset* list, const QString& keyField);
    // Whether the name being posted in the reference list `list` (its
    // `valueField`) is held by another entry, letter case and outer blanks
    // aside; false when nothing is being edited.
    bool nameTaken(dbkit::Query* list, const QString& valueField, const QString& keyField);
    // Quick find through FIND_BOOKS into qBooks_Find (FIND_BOOKS_ARXIV into
    // qBooks_Find_Arxiv with `archive`); an empty text only closes the list.
    void quickFind(int criterion, const QString& text, bool archive = false);
    // Moves tBooks (tBooksArxiv) to the found book that is current; false,
    // and nothing moves, when the list does not hold it.
    bool locateFound(bool archive = false);
    // The found book whose code is exactly `text` (a bar code read by a
    // scanner) becomes current in the found list and in tBooks (tBooksArxiv);
    // false, and nothing moves, when there is none.
    bool locateFoundCode(const QString& text, bool archive = false);
    // The inventory numbers of the basket's book `basketCode` that a book of
    // the catalogue holds now (so the book cannot be restored), in order.
    QStringList inventoryNumbersTaken(int basketCode);

    // --- counts asked of GET_COUNT for one book
    enum class Count { InventoryNumbers = 1, RegisterRows = 2, ArchiveRows = 3 };
    int count(Count what, int code);

    // --- entering a book into the registers, copying it into the archive
    enum class RegisterCheck { Ready, NoCopies, CopiesMismatch, AlreadyEntered };
    // The checks before a register entry, in their order, asking the server
    // only as far as needed.
    RegisterCheck checkRegisterEntry(int code, int copies);
    // The registration-book row or the inventory-book rows (five-copies
    // rule). False when the database refuses it as entered already (another
    // workstation entered the book meanwhile); nothing is written then.
    bool enterIntoRegisters(int code, int copies);
    bool inArchive(int code);
    // False when the archive holds the book already (copied meanwhile by
    // another workstation); nothing is written then.
    bool copyToArchive(int code);

    // Record rules.
    void tBooksAfterInsert(dbkit::Dataset& dataset);
    void tBooksBeforeDelete(dbkit::Dataset& dataset);
    void tBooksAfterDelete(dbkit::Dataset& dataset);
    void tBooksDeleteError(dbkit::Dataset& dataset);
    void tBooksBaskBeforeDelete(dbkit::Dataset& dataset);
    void tSumBookAfterInsert(dbkit::Dataset& dataset);
    // The authors beside a register row are the catalogue's: a row whose
    // book is only in the archive (or nowhere) has none to change, and a
    // change is refused with kNotInCatalogue.
    void t_autors_book_invBeforeChange(dbkit::Dataset& dataset);
    static const QString kNotInCatalogue;
    // The register shows and completes rows; it never starts one.
    static const QString kNoNewRegisterRow;

    // Runs `statements` one after the other through the runner `Query` under
    // one savepoint: all of them are written, or none.
    void runStatements(const QStringList& statements);
    // How many catalogue, basket and archive records name `path` as their
    // attached document. A copy in Basa is removed only when nobody else
    // still names it.
    int documentReferences(const QString& path);


    // --- hooks the shell installs
    std::function<void()> showSetup;                 // the setup dialog
    dbkit::Database::LoginCallback login;            // the login dialog
    // Directory of the executable, with trailing separator; the config file
    // and "Basa" live there. Tests point it elsewhere.
    QString programDir;
    QString configFileName() const { return programDir + QStringLiteral("shelfwise.ini"); }
    QString basaDir() const { return programDir + QStringLiteral("Basa"); }
    // True when `path` names an entry directly in Basa (the entry itself not
    // followed). A path read from the database is shared input: only such a
    // name is ever removed.
    bool inBasa(const QString& path) const;

    // --- summary book statistics (the window that counts drives them)
    // Runs `body` as one unit under a savepoint: all its writes stay, or,
    // when it throws, none. On failure `refresh` drops its pending row and
    // reads the table again, so no row of the failed unit stays in view;
    // the error goes on to the caller.
    void runAsOne(const std::function<void()>& body, dbkit::Dataset* refresh = nullptr);
    // The 34 period sums of SUMMA for crit 0 (receipts) or 1 (withdrawals)
    // over the period texts, through qSum; a null reads as 0.
    std::array<int, 34> Summa(int crit, const QString& start, const QString& end);
    // The counted columns of the latest record of tSumBook, as filtered,
    // whose STATISTIKA begins with `label`, provided that record's label is
    // exactly `label`; nothing otherwise. A recount appends later records of
    // the same label, and the latest is the one that holds.
    std::optional<std::array<int, 34>> SumState(const QString& label);
    // Appends one computed totals row: registers `source` (the window that
    // counts), sets SumInsert and appends; the after-insert rule fills the
    // row from the source and posts it.
    void SumAppend(TSumSource* source);
    // Whether tSumBook, as filtered, holds a record labelled exactly one of
    // `labels`; SumRemove deletes every such record (a recount replaces
    // the quarter's records).
    bool SumCounted(const QStringList& labels);
    void SumRemove(const QStringList& labels);
    // A window that goes away unregisters itself; another window's
    // registration stays.
    void releaseSumSource(const TSumSource* source);
    void setSumSource(TSumSource* source) { m_sumSource = source; }
    TSumSource* sumSource() const { return m_sumSource; }

    // --- public state, zero or empty at creation
    QStringList ConfigLines;
    bool ConfigMissing = false;
    bool DuplicateMode = false;
    TDuplicateValues DuplicateValues;
    bool SumInsert = false;
    dbkit::Query* CurrentRefQuery = nullptr;
    QString FilterStatement;
    QString FilterPattern;

    // --- connection and transaction
    dbkit::Database* C_DB;
    dbkit::Transaction* C_TR;

    // --- book datasets
    dbkit::Query *tBooks, *tBooksBask, *tBooksArxiv, *tInventBook, *qBooksI;
    dbkit::UpdateSql *tBooksU, *tBooksBaskU, *tBooksArxivU, *tInventBookU;

    // --- link tables
    dbkit::Table *tAutorsBook, *tBETW_HEADING, *tBETW_INV_NUMBER, *tBetw_Predmet, *tBetw_Series;
    dbkit::Table *tAutorsBookArxiv, *tBETW_HEADINGArxiv, *tBETW_INV_NUMBERArxiv, *tBetw_PredmetArxiv,
        *tBetw_SeriesArxiv;
    dbkit::Table* t_autors_book_inv;

    // --- reference queries and their update objects
    dbkit::Query *tPublishingHouse, *tIssue, *tYear, *tAutors, *tCategory, *tAutorsSign, *tHeading, *tSeries,
        *tPredmet, *tFaculti;
    dbkit::UpdateSql *tPublishingHouseU, *tIssueU, *tYearU, *tAutorsU, *tCategoryU, *tAutorsSignU, *tHeadingU,
        *tSeriesU, *tPredmetU, *tFacultiU;

    // --- faculty structure
    dbkit::Table *tSubFaculti, *tSpethial, *tBetw;
    dbkit::Query *qSubFaculty, *qSpethial, *qPredmet;

    // --- summary book
    dbkit::Table* tSumBook;
    dbkit::Query* qSum;

    // --- server procedure calls and finders
    dbkit::Query *qBooks_Find, *qBooks_Find_Arxiv, *Get_count;
    dbkit::StoredProc* Get_max_code_book;
    dbkit::Query *gFindPublishing, *gFindIssue, *gFindHeading, *gFindSeries, *gFindAutor, *gFindAUTORS_SIGN;

    // --- the statement runner
    dbkit::Query* Query;

    // --- data sources
    dbkit::DataSource *tBooks_, *tBooksBask_, *tBooksArxiv_, *tInventBook_;
    dbkit::DataSource *tAutorsBook_, *tAutorsBookArxiv_, *tBETW_HEADING_, *tBETW_HEADINGArxiv_;
    dbkit::DataSource *tBETW_INV_NUMBER_, *tBETW_INV_NUMBERArxiv_, *tBetw_Predmet_, *tBetw_PredmetArxiv_;
    dbkit::DataSource *tBETW_SERIES_, *tBetw_SeriesArxiv_, *tAutorsBookInv_, *tSumBook_;
    dbkit::DataSource *tPublishingHouse_, *tIssue_, *tYear_, *tAutors_, *tCategory_, *tAutorsSign_;
    dbkit::DataSource *tHeading_, *tSeries_, *tPredmet_, *tFaculti_;
    dbkit::DataSource *tSubFaculti_, *tSpethial_, *tBetw_, *qSubFaculty_, *qSpethial_, *qPredmet_;
    dbkit::DataSource *qBooks_Find_, *qBooks_Find_Arxiv_;
    dbkit::DataSource *gFindPublishing_, *gFindIssue_, *gFindHeading_, *gFindSeries_, *gFindAutor_,
        *gFindAUTORS_SIGN_;

    // The reference queries in the order start-up reloads them.
    QList<dbkit::Query*> referenceQueries() const;

    // Opens `list` where it is one of the lists start-up leaves for the
    // window that shows it (the reference lists, the book lists' detail
    // lists, the faculty structure, the summary book) and is closed; any
    // other dataset, or an open one, is left as it is. A control bound to
    // such a list's data source opens it this way, so across a network a
    // desk pays at login only for what the main window needs. Throws Error.
    void openList(dbkit::Dataset* list);
    // Whether start-up left `list` for its window.
    bool opensWhenAsked(const dbkit::Dataset* list) const { return m_whenAsked.contains(list); }

private:
    // Posts `list` and its detail lists where they are being edited.
    void postBookList(dbkit::Query* list);
    void createBookDatasets();
    void createLinkTables();
    void createReferenceQueries();
    void createFacultyDatasets();
    void createSummaryBook();
    void createProcedureCalls();
    void createRegisterRules();
    dbkit::DataSource* source(dbkit::Dataset* dataset, bool autoEdit = true);
    // A dataset of this module on its connection, named for diagnostics.
    template <class T>
    T* make(const QString& name);

    // Lists opened on first use, and whether start-up has run (a binding
    // made while the module is being built opens nothing).
    QList<const dbkit::Dataset*> m_whenAsked;
    bool m_started = false;
    // The reads of one user action (a window being built, a register entry
    // checked and made) share one read-only transaction, ended when the
    // program goes back to waiting for the user: across a network each
    // transaction begun and ended is a request and an answer.
    void readTogether();
    void endReadTogether();
    std::unique_ptr<dbkit::Transaction::ReadScope> m_actionReads;
    friend class OpeningSource;

    TSumSource* m_sumSource = nullptr;
    QList<int> sumRowsLabelled(const QStringList& labels);
    // Spans a book's basket copy and its deletion: both happen or neither.
    std::unique_ptr<dbkit::Operation> m_deleteOperation;
};

// The one instance, created by the start-up sequence.
extern TDM_frm* DM_frm;

// Upper-cases a pattern the way the workstation does before it goes to the
// server as `fin`: each character as the server's UPPER maps it (ß stays ß,
// where Qt's own upper-casing would write SS and never be found), runs of
// "%" merged, and no longer than kPatternCapacity characters (see there).
QString upperPattern(const QString& text);

// Characters a bound pattern holds: the searches' parameter size. No value
// the searches compare is longer than 199 characters, so a longer pattern
// (once "%" runs are merged) with more than 199 other characters matches
// nothing and is sent as a pattern that matches nothing either.
inline constexpr int kPatternCapacity = 250;

// The pattern parameter as the statements name it: text of that capacity
// whatever column it is compared with.
QString patternParameter();
// An integer column as the text a pattern is matched with: compared as it
// is, its text would be ASCII, and a Cyrillic letter in the pattern an error.
QString integerAsText(const QString& column);
