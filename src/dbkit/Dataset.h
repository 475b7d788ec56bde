#pragma once
// The common base of queries and tables: a state machine (inactive, browse,
// edit, insert), one cursor shared by every control bound to the dataset,
// its fields, events, a client-side record filter, and a row cache filled
// lazily, so that opening a million-row statement reads only the rows that
// are looked at. No cursor stays open between a user's actions where the
// statement can be continued by key (see RowSource.h).
//
// Rows: "row" arguments are 0-based indexes of the visible (filtered) rows
// fetched so far; recNo() is the 1-based form of the current row.

#include "dbkit/BlobRef.h"
#include "dbkit/Field.h"
#include "dbkit/RowCache.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dbkit {

class Database;
class FilterExpression;
class Transaction;
class WalkScope;

enum class DatasetState { Inactive, Browse, Edit, Insert };

class Dataset : public QObject {
    Q_OBJECT
public:
    using State = DatasetState;
    // Events run synchronously inside the operation. A before-event that
    // throws stops the operation with the state unchanged; an after-event
    // that throws propagates with the operation already done (a row inserted
    // stays in insert state). afterScroll also runs after afterOpen;
    // beforeScroll/afterScroll run only when the cursor really moves.
    using Event = std::function<void(Dataset&)>;

    enum LocateOption { NoLocateOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    // --- connection (changeable while closed); statements run in
    // database()->transaction(), which must be active.
    Database* database() const { return m_database; }
    void setDatabase(Database* database);
    Transaction* transaction() const;

    // --- state
    State state() const { return m_state; }
    bool active() const { return m_state != State::Inactive; }
    // A walk (WalkScope) is over this dataset: its moves are not shown.
    bool walking() const { return !m_walks.isEmpty(); }
    bool editing() const { return m_state == State::Edit || m_state == State::Insert; }
    // True once a field of the edited/inserted row was set (the master key an
    // inserted detail row receives does not count).
    bool modified() const { return m_modified; }
    // Whether rows may be inserted, edited and deleted (a query needs an
    // update object; a table always can).
    virtual bool canModify() const = 0;

    // --- opening and closing
    // Opens the statement and reads the first row. Opens closed list datasets
    // of look-up fields first. Throws Error (dataset stays closed).
    void open();
    // Drops an unposted change, releases the cursor and the cached rows.
    void close();
    void setActive(bool on) { on ? open() : close(); }
    // Posts a pending change, re-executes the statement and returns to the
    // same row number (or the nearest).
    void refresh();

    // --- editing (all throw Error; a failure leaves the state as it was)
    // Starts editing the current row; on an empty dataset inserts instead.
    void edit();
    // Posts a pending change, then inserts an empty row before the current row.
    void insert();
    // Posts a pending change, fetches all rows, adds an empty row at the end.
    void append();
    // Writes the edited/inserted row; checks required fields first ("Поле 'X'
    // должно иметь значение"). No-op in browse state.
    void post();
    // Drops the edit (an inserted row disappears). No-op in browse state.
    void cancel();
    // Deletes the current row (in insert state: cancels). Throws on empty.
    void remove();
    // Posts the current row if it is being edited or inserted.
    void checkBrowseMode();

    // --- navigation; moving posts a pending change first
    void first();
    void prior();
    void next();
    // Reaches the last row. A long result whose statement can be read in
    // the opposite order (see openReverseCursor) is read from its end, the
    // middle left for later (hasGap()); otherwise every row is fetched.
    void last();
    // bof(): at the first row after first()/prior() could not go further (or
    // empty); eof(): next() could not go further, after last(), or empty.
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    // 1-based number of the current row, 0 when there is none. A row read
    // from the end has its number once the middle is read: that is done
    // first.
    int recNo() const;
    void setRecNo(int recNo) { setCurrentRow(recNo - 1); }
    // 0-based current row (-1 when none); setCurrentRow() fetches as needed and
    // clamps to the rows that exist.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    // Number of visible rows; fetches every row first.
    int recordCount();
    bool isEmpty();
    // Moves to the first row whose field equals value (look-up fields
    // allowed); fetches as needed, reading ahead in growing batches. An
    // exact key is found through a hash of the rows' keys kept as rows come
    // in, so locating again costs no pass over the rows. An exact value of
    // a column, not among the rows read, of a statement continued by key is
    // asked of the server: its row is read with the rows around it, apart
    // from the start (hasGap(); the middle is read when needed, and an
    // earlier stretch read so is let go). False (and no move) when none
    // matches.
    bool locate(const QString& fieldName, const QVariant& value, LocateOptions options = {});

    // --- fields
    // Data fields in statement column order, then declared fields the
    // statement lacks (unbound, always null), then look-up fields.
    QList<Field*> fields() const;
    Field* findField(const QString& name) const;  // case-insensitive; nullptr if none
    Field* field(const QString& name) const;      // throws Error if none
    QVariant fieldValue(const QString& name) const { return field(name)->value(); }
    // Declares a data field (closed dataset only) so its label, width and
    // rules are set before the first open; matched by name at open. Fields
    // made by default for undeclared columns live until an opening whose
    // statement lacks their column (so a reopened statement keeps them).
    Field* addField(const QString& name);
    // Declares a look-up field: its value is `resultField` of the row of
    // `list` whose `listKeyFields` equal this row's `keyFields` (which may be
    // look-up fields themselves). Closed dataset only.
    Field* addLookupField(const QString& name, Dataset* list, const QStringList& keyFields,
                          const QStringList& listKeyFields, const QString& resultField);
    Field* addLookupField(const QString& name, Dataset* list, const QString& keyField,
                          const QString& listKeyField, const QString& resultField)
    {
        return addLookupField(name, list, QStringList{keyField}, QStringList{listKeyField}, resultField);
    }

    // --- row-indexed access for grids (does not move the cursor)
    int fetchedRowCount() const { return m_cache.visibleCount(); }
    bool allFetched() const { return m_cache.allFetched(); }
    // After last() on a long result: the visible rows from gapRow() on are
    // the statement's last rows, read from its end; the rows between the
    // start and them are not read yet. fetchMore() reads them (they come in
    // at gapRow(), announced by rowsFetched), and so does anything that
    // needs every row (recordCount, locate, findRow, fetchAll). Without a
    // gap, gapRow() is fetchedRowCount().
    bool hasGap() const { return m_cache.hasGap(); }
    int gapRow() const { return m_cache.seam(); }
    // Reads up to n more of the end's rows backward (they come in at
    // gapRow(), announced by rowsFetched); 0 once the end does not grow
    // that way any more (endGrows()), fetchMore() then fills the gap.
    int fetchMoreOfEnd(int n);
    bool endGrows() const { return m_cache.tailGrows(); }
    // After a locate far down (see locate), the rows from gapRow() on are a
    // stretch of the middle around the row found: endGrowsOnward() while
    // rows after its last are still to read; fetchMoreOnward() reads up to
    // n of them (appended, announced by rowsFetched).
    bool endGrowsOnward() const { return m_cache.onwardGrows(); }
    int fetchMoreOnward(int n) { return active() && n > 0 ? fetchOnward(n) : 0; }
    // Whether the statement's last row is among the fetched rows.
    bool endFetched() const { return m_cache.allFetched() || (m_cache.hasGap() && !m_cache.onwardGrows()); }
    // Reads up to n more rows from the cursor; returns the number of visible
    // rows added (rowsFetched() tells which: at gapRow() while there is a
    // gap, so rows from there on move down).
    int fetchMore(int n);
    void fetchAll();
    // How many times rows were asked of the cursors (each time for any
    // number of rows): what reading costs in trips to the server.
    quint64 cursorReads() const { return m_cursorReads; }
    // Whether the statement's own cursor is open now: its rows are neither
    // all read nor continued by key (its read-only transaction lives on).
    bool holdsCursor() const { return m_cache.cursorOpen(); }
    // Statements run so far to continue the rows read by key (0 while the
    // statement's cursor is read, or all is read).
    int continuations() const { return m_cache.keyedStatements(); }
    // On (default): statements that can be are continued by key. Off: every
    // dataset reads its statement's cursor (benchmarks compare the two).
    static void setContinueByKey(bool on);
    // A short list read whole in one go reads its statement's cursor to the
    // end instead: continuing it by key would cost a plan and a statement.
    void setReadsWhole(bool on) { m_readsWhole = on; }
    // Bytes of the fetched rows held in memory (false) or waiting in the
    // temporary file (true); see RowStore.
    qint64 rowStoreBytes(bool spilled) const
    {
        return spilled ? m_cache.store().spilledBytes() : m_cache.store().residentBytes();
    }
    // Value of a field in a visible fetched row (the edit buffer for the row
    // being edited; look-ups resolved); null for a row not fetched or out of
    // range. Never fetches and never moves the cursor. A binary blob's
    // content is read from the server now (the rows hold its id): a
    // request of its own, asked only of what shows or uses the bytes.
    QVariant value(int row, const Field* field) const;
    QVariant value(int row, const QString& fieldName) const { return value(row, findField(fieldName)); }
    QString displayText(int row, const Field* field) const;
    QString displayText(int row, const QString& fieldName) const { return displayText(row, findField(fieldName)); }

    // --- record filter (evaluated here, over the fields, e.g.
    // "(SOURCE is not NULL) or (NUMBER > 5)"). setFilter throws Error for a bad
    // text. A row changed by posting stays visible until the filter is applied
    // again (setFilter/setFiltered/refresh).
    QString filter() const { return m_filterText; }
    void setFilter(const QString& text);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool on);

    // --- look-up support: the visible row whose fields equal key (via a
    // hash index rebuilt after any change of this dataset); -1 if none.
    // Fetches every row on first use.
    int findRow(const QStringList& fieldNames, const QVariantList& key) const;

    // --- walks (see WalkScope): whether `detail` follows this dataset's
    // cursor now; false while a walk over this dataset suspends it.
    bool detailFollows(const Dataset* detail) const;

    // --- events
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete, beforeScroll, afterScroll;
    // The delete statement failed (after beforeDelete ran); the error goes on
    // to the caller whatever this does.
    Event deleteError;

signals:
    void stateChanged();
    // The cursor moved to another row (or the rows were reset); -1 for none.
    void currentRowChanged(int row);
    // All rows changed: opened, closed, refreshed, re-filtered, re-queried.
    void rowsReset();
    // Visible rows first..last were added by fetching: appended, or put
    // into the gap (the rows after them move down, the current row too).
    void rowsFetched(int first, int last);
    void rowInserted(int row);
    void rowRemoved(int row);
    // A row's values changed (posted, cancelled, or edited in the buffer).
    void rowChanged(int row);
    // A field of the current row's edit buffer was set (also emitted for the
    // look-up fields that rest on it).
    void fieldChanged(dbkit::Field* field);
    // A list dataset of a look-up field changed: look-up values may differ.
    void lookupsChanged();
    // Emitted first thing in post(): controls write pending text now.
    void aboutToPost();
    // The last walk over this dataset ended (see WalkScope): controls, which
    // were told nothing of the moves meanwhile, show the current row again.
    // The rows the walk appended were announced just before, by one
    // rowsFetched.
    void walkEnded();

protected:
    using RowValues = RowCache::Values;

    // The current row of `result` (a RETURNING or refresh row) into the
    // columns of `values` it names; columns this dataset lacks are left.
    void copyReturned(const sqlexec::Result& result, RowValues& values) const;

    // Prepares, binds and executes the select statement; throws Error on
    // failure.
    virtual std::unique_ptr<sqlexec::Result> openCursor() = 0;
    // The statement of openCursor() as one that can be continued by key
    // (see RowSource.h), asked when its first rows did not end it; nullopt
    // (the default) keeps its cursor. With `backward` set, last() reads a
    // long result from its end, when the server gives the reversed order's
    // first rows without reading the others. May throw Error (then nullopt).
    virtual std::optional<KeyedOrder> keyedOrder();
    // Thrown by applyModify/applyDelete when the row no longer holds what
    // this workstation read (another one changed or deleted it): `current`
    // is the row as it stands now, unless it is gone. post() and remove()
    // then show the row as it stands and refuse with `message`.
    struct RowChangedElsewhere {
        RowValues current;
        bool gone = false;
        QString message;
    };
    // Write one row; `values` may be replaced by what the server stored.
    virtual void applyInsert(RowValues& values) = 0;
    virtual void applyModify(const RowValues& oldValues, RowValues& values) = 0;
    virtual void applyDelete(const RowValues& oldValues) = 0;
    // Fills a new row before afterInsert (a detail row takes the master key).
    virtual void initNewRow() {}
    // After fields are bound at open (a table refines types from metadata).
    virtual void fieldsBound() {}

    // Re-executes the statement keeping fields and state, current row 0;
    // used by a detail when its master moves. No open/close events.
    void requery();
    // Whether two values read from the server are the same value (nulls
    // equal, numbers by value whatever their type, blob ids by id: a blob
    // id and bytes are never the same, see sameContent).
    static bool sameValue(const QVariant& a, const QVariant& b);
    // sameValue, with a blob id read (in the transaction reads run in now)
    // where the other side is bytes; two ids compare as ids, unread.
    bool sameContent(const QVariant& a, const QVariant& b) const;
    // How the blob of `column` of the row `values` (as read) stands now,
    // asked of the server by the row's key (its id, not its content):
    // nullopt where this dataset cannot ask, an invalid QVariant when the
    // row is gone. A blob's content is read through it (see contentOf).
    virtual std::optional<QVariant> storedNow(const RowValues& values, int column) const;
    // Column helpers for subclasses (index into RowValues).
    int columnCount() const { return int(m_columns.size()); }
    const QString& columnName(int column) const { return m_columns[column]; }
    Field* columnField(int column) const { return m_columnFields[column]; }
    int columnIndex(const QString& name) const;
    // A detail reads the rows of its master's current row again if they
    // are not the ones it shows (when a walk over the master ends).
    virtual void followMaster() {}
    // The master asks its details to post before it moves.
    void addDetail(Dataset* detail);
    void removeDetail(Dataset* detail);
    // Sets a field of the new row without marking the row modified.
    void setInitialValue(Field* field, const QVariant& value);
    void checkInactive(const char* what) const;

private:
    friend class Field;
    friend class Table;  // registers itself as a detail of its master
    friend class WalkScope;
    QVariant fieldValueInRow(const Field* field, const RowValues& values) const;
    // value() as the rows hold it (a binary blob as its id).
    QVariant storedValue(int row, const Field* field) const;
    // `stored` of `field` in the row `values`, a blob id read into bytes.
    QVariant contentOf(const QVariant& stored, const Field* field, const RowValues* values) const;
    QByteArray readBlob(const BlobRef& ref) const;
    void prefetchLookup(int row, const Field* field) const;
    bool rowValues(int row, RowValues& values) const;
    void setFieldValue(Field* field, const QVariant& value);
    void bindFields(const QList<fb::ColumnInfo>& columns);
    bool ensureRow(int row);
    bool reachRow(int row);
    int fetchTail(int maxRows);
    bool openTail(int wanted);
    void continueByKey();
    void readEnd(int count);
    bool acceptsRow(const RowValues& values) const;
    void rebuildVisible();
    void moveTo(int row, bool bof, bool eof);
    void checkActiveState() const;
    void checkCanModify() const;
    void checkRequired() const;
    void checkDetails();
    void beginInsert(bool atEnd);
    void invalidateIndexes() const;
    void openLookupLists();
    void watchLists();
    void forceClose();
    void detailsCatchUp();
    [[noreturn]] void refuseStale(const RowChangedElsewhere& changed);
    void reexecute(int keepRow, int fromEnd = -1);
    void checkFilterFields(const FilterExpression& filter) const;
    int fetchVisible(int wanted, int maxRows);
    void announceFetched(int first, int added);
    void announceWalkFetched();
    int locateFar(const Field* field, const QVariant& value);
    int fetchOnward(int maxRows);
    void dropEnd();
    struct KeyIndex;
    int indexedRow(const Field* field, const QVariant& value, int rows,
                   const std::function<bool(const QVariant&)>& matches) const;
    void keyChanged(int row) const;
    static void fire(const Event& event, Dataset& dataset);

    Database* m_database = nullptr;
    State m_state = State::Inactive;
    bool m_modified = false;
    bool m_bof = true;
    bool m_eof = true;
    int m_current = -1;

    QStringList m_columns;
    QList<Field*> m_columnFields;
    RowCache m_cache;
    RowValues m_buffer;                        // edit buffer of the current row
    RowValues m_oldValues;

    std::vector<std::unique_ptr<Field>> m_fields;  // declared and default
    QList<Field*> m_fieldOrder;

    QString m_filterText;
    std::unique_ptr<FilterExpression> m_filter;
    bool m_filtered = false;

    struct Index;
    mutable std::vector<std::unique_ptr<Index>> m_indexes;
    QList<QPointer<Dataset>> m_details;
    QList<WalkScope*> m_walks;  // open walks over this dataset, oldest first
    QList<QPointer<Dataset>> m_listsWatched;
    QList<QMetaObject::Connection> m_watchConnections;
    QMetaObject::Connection m_transactionConnection;
    mutable std::unique_ptr<KeyIndex> m_keyIndex;  // locate's, see indexedRow()
    // Rows appended during a walk, announced when it ends: visible rows
    // m_walkFetchFirst on, m_walkFetchCount of them.
    int m_walkFetchFirst = 0;
    int m_walkFetchCount = 0;
    quint64 m_cursorReads = 0;
    std::optional<KeyedOrder> m_keyedOrder;  // of the rows read, when continued by key
    bool m_readsWhole = false;
    // The blob content last read (the current row's photo, asked again on
    // every repaint), until the rows are read again.
    mutable BlobRef m_blobRead;
    mutable QByteArray m_blobContent;
    int m_insertFrom = -1;    // current row before an insert, for cancel()
    bool m_notifyFetch = true;
    bool m_opening = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Dataset::LocateOptions)

} // namespace dbkit
