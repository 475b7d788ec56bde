/*
 * Opens a statement's result, reads it again in place and closes it, keeping listeners and derived
 * indexes in step through signals. open() fills the row cache and sets the cursor before it
 * announces anything; reexecute() does the same for a dataset already open, on behalf of requery()
 * and refresh(). forceClose() serves both close() and the end of the transaction. Code that
 * replaces the rows must emit rowsReset, because the constructor hangs the dropping of indexes,
 * keys and blob content on it.
 */
#include "dbkit/Dataset.h"
#include "dbkit/DatasetInternal.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/FilterExpression.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Transaction.h"
#include "dbkit/WalkScope.h"

namespace dbkit {

namespace impl = datasetimpl;

Dataset::Dataset(QObject* parent) : QObject(parent)
{
    // Connected first, so every other listener already sees fresh indexes.
    auto invalidate = [this] { invalidateIndexes(); };
    connect(this, &Dataset::rowsReset, this, invalidate);
    connect(this, &Dataset::rowsReset, this, [this] { m_blobRead = BlobRef(); m_blobContent.clear(); });
    connect(this, &Dataset::rowsFetched, this, invalidate);
    connect(this, &Dataset::rowInserted, this, invalidate);
    connect(this, &Dataset::rowRemoved, this, invalidate);
    connect(this, &Dataset::stateChanged, this, invalidate);
    // Look-up changes drop the keys too, since a key may come from a look-up field. Fetching is
    // not wired to this: it leaves the key index standing.
    auto dropKeys = [this] { m_keyIndex.reset(); };
    connect(this, &Dataset::rowsReset, this, [this] {
        m_keyIndex.reset();
        m_walkFetchCount = 0;  // the reset tells of every row
    });
    connect(this, &Dataset::rowInserted, this, dropKeys);
    connect(this, &Dataset::rowRemoved, this, dropKeys);
    connect(this, &Dataset::lookupsChanged, this, dropKeys);
    connect(this, &Dataset::rowChanged, this, [this](int row) { keyChanged(row); });
    m_cache.setAcceptor([this](const RowValues& values) { return acceptsRow(values); });
}

Dataset::~Dataset()
{
    // QObject would cut these connections only after this class's members are gone; a signal
    // arriving in between would run a lambda on destroyed members.
    for (const auto& c : std::as_const(m_watchConnections))
        disconnect(c);
    disconnect(m_transactionConnection);
}

void Dataset::setDatabase(Database* database)
{
    checkInactive("сменить базу данных");
    m_database = database;
}

Transaction* Dataset::transaction() const
{
    return m_database ? m_database->transaction() : nullptr;
}

void Dataset::fire(const Event& event, Dataset& dataset)
{
    if (event)
        event(dataset);
}

void Dataset::checkInactive(const char* what) const
{
    if (active())
        throw Error(QStringLiteral("Нельзя %1 у открытого набора данных").arg(QString::fromUtf8(what)));
}

void Dataset::checkActiveState() const
{
    if (!active())
        throw Error(QStringLiteral("Набор данных закрыт"));
}

void Dataset::checkCanModify() const
{
    if (!canModify())
        throw Error(QStringLiteral("Невозможно изменить набор данных, доступный только для чтения"));
}


// -------------------------------------------------------- open and close

void Dataset::open()
{
    // While opening, the state is still Inactive, so m_opening is what stops a beforeOpen handler
    // or a list that looks back at this dataset from opening it again without end.
    if (active() || m_opening)
        return;
    m_opening = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_opening};

    fire(beforeOpen, *this);
    openLookupLists();
    std::unique_ptr<sqlexec::Result> query = openCursor();
    if (!query->returnsRows())
        throw Error(QStringLiteral("Оператор не возвращает строк"));
    bindFields(query->columns());
    fieldsBound();
    // The filter's fields can be checked only once the columns are bound; a throw here still
    // leaves the dataset closed.
    if (m_filtered && m_filter)
        checkFilterFields(*m_filter);
    m_cache.reset(std::move(query));
    // Fetch notices stay off while the first rows are read, since rowsReset below covers them;
    // both ways out must switch them on again.
    m_notifyFetch = false;
    try {
        continueByKey();
        ensureRow(0);
    } catch (...) {
        m_notifyFetch = true;
        m_cache.clear();
        throw;
    }
    m_notifyFetch = true;
    m_state = State::Browse;
    m_modified = false;
    m_current = m_cache.visibleCount() == 0 ? -1 : 0;
    m_bof = true;
    m_eof = m_cache.visibleCount() == 0;
    watchLists();
    // The rows cannot outlive their transaction, so its end closes the dataset without
    // beforeClose, which could throw, or afterClose.
    if (Transaction* tr = transaction())
        m_transactionConnection = connect(tr, &Transaction::aboutToEnd, this, [this] { forceClose(); });
    emit rowsReset();
    emit stateChanged();
    emit currentRowChanged(m_current);
    fire(afterOpen, *this);
    fire(afterScroll, *this);
}

void Dataset::close()
{
    if (!active())
        return;
    fire(beforeClose, *this);
    forceClose();
    fire(afterClose, *this);
}

void Dataset::forceClose()
{
    if (!active())
        return;
    disconnect(m_transactionConnection);
    for (const auto& c : std::as_const(m_watchConnections))
        disconnect(c);
    m_watchConnections.clear();
    // Set before the signals below, so listeners see a closed dataset and a nested close() returns
    // at once.
    m_state = State::Inactive;
    m_modified = false;
    m_buffer.clear();
    m_oldValues.clear();
    m_cache.clear();
    m_current = -1;
    m_bof = m_eof = true;
    emit rowsReset();
    emit stateChanged();
    emit currentRowChanged(-1);
}

// Reads the rows again and stands on row `keepRow`, or with `fromEnd` >= 0
// on the row that far from the end (a row read from the end keeps its
// place that way, its number not being known).
void Dataset::reexecute(int keepRow, int fromEnd)
{
    // Runs before anything is dropped: if the statement fails, the old rows and a pending edit
    // remain.
    std::unique_ptr<sqlexec::Result> query = openCursor();
    if (editing()) {
        m_buffer.clear();
        m_oldValues.clear();
        m_modified = false;
        m_state = State::Browse;
        emit stateChanged();
    }
    m_cache.reset(std::move(query));
    m_current = -1;
    m_insertFrom = -1;
    m_notifyFetch = false;
    try {
        continueByKey();
        if (fromEnd >= 0) {
            // Counting from the end: fromEnd 2 needs the last 3 rows, and with 103 visible rows
            // then stands on row 100.
            readEnd(fromEnd + 1);
            keepRow = qMax(m_cache.visibleCount() - 1 - fromEnd, 0);
        } else {
            ensureRow(qMax(keepRow, 0));
        }
    } catch (...) {
        m_notifyFetch = true;
        m_current = -1;
        emit rowsReset();
        throw;
    }
    m_notifyFetch = true;
    // Fewer rows may come back: row 7 of a result now 5 long becomes row 4, and an empty one gives
    // -1.
    m_current = m_cache.visibleCount() == 0 ? -1 : qMin(qMax(keepRow, 0), m_cache.visibleCount() - 1);
    m_bof = m_current <= 0;
    m_eof = m_cache.visibleCount() == 0;
    emit rowsReset();
    emit currentRowChanged(m_current);
}

void Dataset::requery()
{
    if (active())
        reexecute(0);
}

void Dataset::refresh()
{
    checkActiveState();
    // Must come before reexecute(), which would throw an unposted change away.
    checkBrowseMode();
    checkDetails();
    if (m_cache.hasGap() && m_current >= m_cache.seam())
        reexecute(m_current, m_cache.visibleCount() - 1 - m_current);
    else
        reexecute(m_current);
}

} // namespace dbkit
