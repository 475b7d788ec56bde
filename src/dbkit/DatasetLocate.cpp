#include "dbkit/Dataset.h"
#include "dbkit/DatasetInternal.h"
#include "dbkit/Metadata.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/FilterExpression.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Transaction.h"
#include "dbkit/WalkScope.h"

#include <algorithm>

namespace dbkit {

namespace impl = datasetimpl;

namespace {

// locate reads ahead this many rows first, twice as many each time after,
// up to the most: few trips to the server, and little read past the row.
const int kLocateBatch = 1000;
const int kLocateBatchMost = 65536;

} // namespace

// Equal for values impl::keyPart() makes equal; never 0.
quint64 Dataset::KeyIndex::hashOf(const QVariant& v)
{
    quint64 h;
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
        h = impl::mix(quint64(v.toLongLong()));
        break;
    default: {
        const QString key = impl::keyPart(v);
        if (key.startsWith(QLatin1Char('n')) && v.metaType().id() != QMetaType::QString) {
            const double d = v.toDouble();
            if (d == double(qlonglong(d))) {
                h = impl::mix(quint64(qlonglong(d)));
                break;
            }
        }
        h = impl::mix(quint64(qHash(key, 0x5eed)));
    }
    }
    return h == 0 ? 1 : h;
}

// ----------------------------------------------------------- navigation

void Dataset::moveTo(int row, bool bof, bool eof)
{
    if (row == m_current) {
        m_bof = bof;
        m_eof = eof;
        return;
    }
    fire(beforeScroll, *this);
    m_current = row;
    // Listeners of the move read bof()/eof(): set them first.
    m_bof = bof;
    m_eof = eof;
    emit currentRowChanged(row);
    fire(afterScroll, *this);
}

void Dataset::first()
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    if (ensureRow(0))
        moveTo(0, true, false);
    m_bof = true;
    m_eof = (m_cache.visibleCount() == 0);
}

void Dataset::next()
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    // The row after the start's last is the gap's first, unless the gap
    // turns out empty.
    while (m_cache.hasGap() && m_current + 1 == m_cache.seam())
        fetchVisible(-1, impl::kGapBatch);
    if (ensureRow(m_current + 1)) {
        moveTo(m_current + 1, false, false);
    } else {
        m_eof = true;
        m_bof = m_bof || (m_cache.visibleCount() == 0);
    }
}

void Dataset::prior()
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    // The row before the end's first is the gap's last: read backward, or,
    // once backward met the start, forward to the gap's end.
    while (m_cache.hasGap() && m_current > 0 && m_current == m_cache.seam()) {
        if (m_cache.tailGrows())
            fetchTail(impl::kGapBatch);
        else
            fetchVisible(-1, impl::kGapBatch);
    }
    if (m_current > 0) {
        moveTo(m_current - 1, false, false);
    } else {
        m_bof = true;
    }
}

void Dataset::last()
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    // A screenful of the end, so a grid showing the last row shows no gap.
    readEnd(impl::kGapBatch);
    if (!(m_cache.visibleCount() == 0))
        moveTo(m_cache.visibleCount() - 1, false, true);
    m_eof = true;
    m_bof = (m_cache.visibleCount() == 0);
}

void Dataset::setCurrentRow(int row)
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    row = qMax(row, 0);
    if (!ensureRow(row))
        row = m_cache.visibleCount() - 1;
    if (row < 0)
        return;
    moveTo(row, false, false);
}

int Dataset::recordCount()
{
    if (!active())
        return 0;
    fetchAll();
    return m_cache.visibleCount();
}

int Dataset::recNo() const
{
    if (m_cache.hasGap() && m_current >= m_cache.seam())
        const_cast<Dataset*>(this)->fetchAll();
    return m_current + 1;
}

bool Dataset::isEmpty()
{
    return !active() || !ensureRow(0);
}

bool Dataset::locate(const QString& fieldName, const QVariant& value, LocateOptions options)
{
    checkActiveState();
    const Field* f = field(fieldName);
    checkBrowseMode();
    if (impl::isNull(value))
        return false;
    const bool textual = value.metaType().id() == QMetaType::QString;
    const Qt::CaseSensitivity cs = options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString wanted = value.toString();
    const QString wantedKey = impl::keyPart(value);
    const auto matches = [&](const QVariant& v) {
        if (impl::isNull(v))
            return false;
        if (textual || v.metaType().id() == QMetaType::QString) {
            const QString text = v.toString();
            const bool match = options.testFlag(PartialKey) ? text.startsWith(wanted, cs) : text.compare(wanted, cs) == 0;
            return match || (!textual && impl::keyPart(v) == wantedKey);
        }
        return impl::keyPart(v) == wantedKey;
    };
    // Where a row matches exactly when its key equals the value's, the rows
    // are looked up by key; otherwise each new row is compared.
    const FieldType type = f->type();
    const bool keyed = textual ? type == FieldType::String && !options.testFlag(PartialKey) && cs == Qt::CaseSensitive
                               : type != FieldType::String && type != FieldType::Memo && type != FieldType::Blob
                                     && type != FieldType::Unknown;
    const bool plain = !f->isLookup() && f->m_column >= 0;
    const auto valueAt = [&](int r) {
        return plain ? m_cache.visibleValue(r, f->m_column) : fieldValueInRow(f, m_cache.visible(r));
    };
    int compared = 0;  // rows compared so far, without the index
    int batch = kLocateBatch;
    // A key past the rows read is asked of the server: the rows around it
    // are read apart, the middle left for later.
    bool askedFar = !keyed || !plain || !m_keyedOrder;
    for (;;) {
        // Behind a gap only the start's rows are in order; the end's join
        // them once the gap is read.
        const int ready = m_cache.hasGap() ? m_cache.seam() : m_cache.visibleCount();
        int found = -1;
        if (keyed) {
            found = indexedRow(f, value, ready, matches);
        } else {
            for (int r = compared; r < ready && found < 0; ++r)
                if (matches(valueAt(r)))
                    found = r;
            compared = ready;
        }
        if (found >= 0) {
            setCurrentRow(found);
            return true;
        }
        if (!m_cache.hasGap() && m_cache.allFetched())
            return false;
        if (!askedFar) {
            askedFar = true;
            const int far = locateFar(f, value);
            if (far >= 0 && matches(valueAt(far))) {
                setCurrentRow(far);
                return true;
            }
            if (far == -2)
                return false;
        }
        fetchVisible(-1, batch);
        batch = qMin(batch * 2, kLocateBatchMost);
    }
}

// The visible row of the statement's first row whose plain column of
// `field` holds `value`, read apart with the rows around it (see
// RowCache::openAround) when it is not among the rows read yet: -1 when
// that cannot be done (read on forward instead), -2 when no row holds it.
// An end read apart before is looked through first, then let go.
int Dataset::locateFar(const Field* field, const QVariant& value)
{
    if (!m_keyedOrder || m_keyedOrder->keyColumns.isEmpty() || field->m_column < 0 || m_cache.allFetched())
        return -1;
    if (m_cache.hasGap()) {
        const QString wantedKey = impl::keyPart(value);
        for (int r = m_cache.seam(); r < m_cache.visibleCount(); ++r) {
            const QVariant v = m_cache.visibleValue(r, field->m_column);
            if (!impl::isNull(v) && impl::keyPart(v) == wantedKey)
                return r;
        }
    }
    const KeyedOrder& order = *m_keyedOrder;
    const QString column = metadata::quotedName(columnName(field->m_column));
    RowValues row;
    // The row and the rows around it are read in one read-only transaction.
    Transaction::ReadScope scope(database() ? database()->transaction() : nullptr);
    try {
        QList<QVariant> bound;
        const QString sql = order.narrowed(column + QStringLiteral(" = ?"), {value}, bound) + QStringLiteral(" ROWS 1");
        ++m_cursorReads;
        const fb::LazyBlobs lazy;
        const auto result = sqlexec::run(database(), sql, bound);
        if (!result->next())
            return -2;
        row = result->row();
    } catch (const Error&) {
        // The narrowed statement is refused (a value of another type, say).
        return -1;
    }
    // Read forward since the first check, it may be there now.
    if (m_cache.hasGap())
        dropEnd();
    RowCache::Tying tying;
    if (!order.total)
        tying = [this, order](const RowValues& met) {
            QList<QVariant> bound;
            const QString sql = order.tying(met, bound);
            Transaction::ReadScope scope(database() ? database()->transaction() : nullptr);
            const fb::LazyBlobs lazy;
            ++m_cursorReads;
            const auto result = sqlexec::run(database(), sql, bound);
            std::vector<RowValues> rows;
            while (result->next())
                rows.push_back(result->row());
            return rows;
        };
    RowValues handed;
    auto onward = std::make_unique<KeyedSource>(database(), order, std::deque<RowValues>{row});
    onward->next(handed);
    auto backward = std::make_unique<KeyedSource>(database(), order.reversed(), std::deque<RowValues>{row});
    backward->next(handed);
    const int first = m_cache.seam();
    const int before = m_cache.visibleCount();
    ++m_cursorReads;
    const int at = m_cache.openAround(row, std::move(backward), std::move(onward), order.keyColumns, std::move(tying),
                                      impl::kGapBatch / 2, impl::kGapBatch);
    const int added = m_cache.visibleCount() - before;
    if (added > 0)
        announceFetched(first, added);
    return at;
}

// Reads on after the end when it is a stretch of the middle; announces the
// rows appended.
int Dataset::fetchOnward(int maxRows)
{
    const int first = m_cache.visibleCount();
    ++m_cursorReads;
    const int added = m_cache.fetchOnward(maxRows);
    if (added > 0)
        announceFetched(first, added);
    return added;
}

// Lets go of the end read apart (the rows read forward stay): told as a
// reset, since rows at the end disappear.
void Dataset::dropEnd()
{
    if (!m_cache.hasGap())
        return;
    const int seam = m_cache.seam();
    if (m_current >= seam)
        m_current = seam - 1;
    if (m_insertFrom >= seam)
        m_insertFrom = -1;
    m_cache.dropEnd();
    m_walkFetchCount = 0;
    invalidateIndexes();
    m_keyIndex.reset();
    if (m_notifyFetch)
        emit rowsReset();
}

// Row `row` may hold another key now (posted): the index learns it.
void Dataset::keyChanged(int row) const
{
    if (!m_keyIndex || row < 0 || row >= m_keyIndex->rows)
        return;
    const Field* f = m_keyIndex->field;
    const QVariant v = !f->isLookup() && f->m_column >= 0 ? m_cache.visibleValue(row, f->m_column)
                                                          : fieldValueInRow(f, m_cache.visible(row));
    if (!impl::isNull(v))
        m_keyIndex->add(KeyIndex::hashOf(v), row);
}

// The first of visible rows 0..rows-1 whose value of `field` matches (by key,
// see KeyIndex), indexing the rows not indexed yet; -1 if none.
int Dataset::indexedRow(const Field* field, const QVariant& value, int rows,
                        const std::function<bool(const QVariant&)>& matches) const
{
    if (!m_keyIndex || m_keyIndex->field != field || m_keyIndex->rows > rows) {
        m_keyIndex = std::make_unique<KeyIndex>();
        m_keyIndex->field = field;
    }
    KeyIndex& index = *m_keyIndex;
    const bool plain = !field->isLookup() && field->m_column >= 0;
    for (int r = index.rows; r < rows; ++r) {
        const QVariant v = plain ? m_cache.visibleValue(r, field->m_column) : fieldValueInRow(field, m_cache.visible(r));
        if (!impl::isNull(v))
            index.add(KeyIndex::hashOf(v), r);
    }
    index.rows = qMax(index.rows, rows);
    const int row = index.find(KeyIndex::hashOf(value));
    if (row < 0)
        return -1;
    const auto valueAt = [&](int r) {
        return plain ? m_cache.visibleValue(r, field->m_column) : fieldValueInRow(field, m_cache.visible(r));
    };
    if (matches(valueAt(row)))
        return row;
    // Another key with the same hash came first: compare the rows.
    for (int r = 0; r < rows; ++r)
        if (matches(valueAt(r)))
            return r;
    return -1;
}

} // namespace dbkit
