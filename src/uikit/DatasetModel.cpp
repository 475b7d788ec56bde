#include "uikit/DatasetModel.h"

#include "dbkit/DataSource.h"
#include "dbkit/ListLookup.h"
#include "uikit/Application.h"
#include "uikit/LookupList.h"

namespace uikit {

namespace {

bool numeric(dbkit::FieldType type)
{
    using dbkit::FieldType;
    return type == FieldType::Integer || type == FieldType::BigInt || type == FieldType::Float;
}

// Guards the replay flag against an exception from the dataset.
struct Replay {
    bool& flag;
    bool was;
    explicit Replay(bool& f) : flag(f), was(f) { flag = true; }
    ~Replay() { flag = was; }
};

} // namespace

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataSource(dbkit::DataSource* source)
{
    if (source == m_source)
        return;
    m_source = source;
    attach();
    reset();
}

dbkit::Dataset* DatasetModel::dataset() const
{
    return m_source ? m_source->dataset() : nullptr;
}

void DatasetModel::setColumns(const QList<DbGridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void DatasetModel::attach()
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = nullptr;
    if (!m_source)
        return;
    m_connections << connect(m_source, &dbkit::DataSource::datasetChanged, this, [this] {
        attach();
        reset();
    });
    dbkit::Dataset* ds = m_source->dataset();
    if (!ds)
        return;
    m_dataset = ds;
    using dbkit::Dataset;
    m_connections << connect(ds, &Dataset::rowsReset, this, &DatasetModel::reset)
                  << connect(ds, &Dataset::rowsFetched, this, &DatasetModel::fetched)
                  << connect(ds, &Dataset::rowInserted, this, &DatasetModel::inserted)
                  << connect(ds, &Dataset::rowRemoved, this, &DatasetModel::removed)
                  << connect(ds, &Dataset::rowChanged, this, &DatasetModel::rowChanged)
                  << connect(ds, &Dataset::fieldChanged, this,
                             [this] { rowChanged(m_dataset ? m_dataset->currentRow() : -1); })
                  << connect(ds, &Dataset::lookupsChanged, this, &DatasetModel::allRowsChanged)
                  << connect(ds, &Dataset::currentRowChanged, this, &DatasetModel::followIndicator)
                  << connect(ds, &Dataset::walkEnded, this, &DatasetModel::followIndicator)
                  << connect(ds, &Dataset::stateChanged, this, &DatasetModel::followIndicator)
                  << connect(ds, &QObject::destroyed, this, [this] {
                         for (const auto& c : std::as_const(m_connections))
                             disconnect(c);
                         m_connections.clear();
                         reset();
                     });
}

int DatasetModel::liveRowCount() const
{
    const dbkit::Dataset* ds = m_dataset;
    return ds && ds->active() ? ds->fetchedRowCount() : 0;
}

void DatasetModel::reset()
{
    Replay replay(m_replaying);
    // A view fetches from the event loop; the first screenful is read now,
    // so the rows are there at once for whoever looks right after opening.
    if (m_dataset && m_dataset->active() && !m_dataset->allFetched()
        && m_dataset->fetchedRowCount() < FetchBatch) {
        m_initialFetch = true;
        guarded([this] { m_dataset->fetchMore(FetchBatch - m_dataset->fetchedRowCount()); });
        m_initialFetch = false;
    }
    beginResetModel();
    m_rows = liveRowCount();
    m_autoFields.clear();
    if (m_dataset && m_dataset->active())
        for (const dbkit::Field* f : m_dataset->fields())
            if (f->visible())
                m_autoFields << f->name();
    m_indicatorRow = m_dataset && m_dataset->active() ? m_dataset->currentRow() : -1;
    endResetModel();
    emit rowsReplayed();
}

// Fetched rows are appended, or after last() put into the gap between the
// start and the end (the rows from `first` on move down).
void DatasetModel::fetched(int first, int last)
{
    if (m_initialFetch)
        return;
    const int added = last - first + 1;
    if (first < 0 || first > m_rows || added <= 0 || liveRowCount() != m_rows + added) {
        reset();
        return;
    }
    Replay replay(m_replaying);
    if (m_indicatorRow >= first)
        m_indicatorRow += added;
    Replay filling(m_fillingGap);
    m_fillingGap = first < m_rows;
    beginInsertRows(QModelIndex(), first, last);
    m_rows += added;
    endInsertRows();
    emit rowsReplayed();
}

// A view showing rows at the gap wants the rows missing there: they are
// read from the event loop, not while the view paints. The first row asked
// for tells from which side the view comes: a view that shows the start's
// rows there reads on forward, one that shows only the end's reads the end
// further backward.
void DatasetModel::fillGapSoon(int row) const
{
    if (m_gapFillPending)
        return;
    m_gapFillPending = true;
    QMetaObject::invokeMethod(const_cast<DatasetModel*>(this), [this, row] {
        m_gapFillPending = false;
        if (!m_dataset || !m_dataset->active() || !m_dataset->hasGap())
            return;
        guarded([&] {
            if (row >= m_dataset->gapRow() && m_dataset->endGrows())
                m_dataset->fetchMoreOfEnd(FetchBatch);
            else
                m_dataset->fetchMore(FetchBatch);
        });
    }, Qt::QueuedConnection);
}

void DatasetModel::inserted(int row)
{
    if (row < 0 || row > m_rows || liveRowCount() != m_rows + 1) {
        reset();
        return;
    }
    Replay replay(m_replaying);
    if (m_indicatorRow >= row)
        ++m_indicatorRow;
    beginInsertRows(QModelIndex(), row, row);
    ++m_rows;
    endInsertRows();
    emit rowsReplayed();
}

void DatasetModel::removed(int row)
{
    if (row < 0 || row >= m_rows || liveRowCount() != m_rows - 1) {
        reset();
        return;
    }
    Replay replay(m_replaying);
    if (m_indicatorRow > row)
        --m_indicatorRow;
    else if (m_indicatorRow == row)
        m_indicatorRow = -1;
    beginRemoveRows(QModelIndex(), row, row);
    --m_rows;
    endRemoveRows();
    emit rowsReplayed();
}

void DatasetModel::rowChanged(int row)
{
    const int columns = columnCount();
    if (row < 0 || row >= m_rows || columns == 0)
        return;
    emit dataChanged(index(row, 0), index(row, columns - 1));
}

void DatasetModel::allRowsChanged()
{
    const int columns = columnCount();
    if (m_rows > 0 && columns > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, columns - 1));
}

// The row indicator shows the cursor and the state, so both repaint it.
void DatasetModel::followIndicator()
{
    if (m_dataset && m_dataset->walking())
        return;  // shown where the walk ends
    const int old = m_indicatorRow;
    const int now = m_dataset && m_dataset->active() ? m_dataset->currentRow() : -1;
    m_indicatorRow = now;
    // Not headerDataChanged: that makes a header measure its sections again on
    // every move, which a walk over a shown dataset pays for each record.
    // The same row too: editing changes its mark.
    emit indicatorMoved(old >= 0 && old < m_rows ? old : -1, now >= 0 && now < m_rows ? now : -1);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_columns.isEmpty() ? int(m_autoFields.size()) : int(m_columns.size());
}

QString DatasetModel::fieldNameAt(int column) const
{
    if (!m_columns.isEmpty())
        return column >= 0 && column < m_columns.size() ? m_columns[column].fieldName : QString();
    return column >= 0 && column < m_autoFields.size() ? m_autoFields[column] : QString();
}

DbGridColumn DatasetModel::column(int column) const
{
    if (!m_columns.isEmpty())
        return column >= 0 && column < m_columns.size() ? m_columns[column] : DbGridColumn{};
    DbGridColumn automatic;
    automatic.fieldName = fieldNameAt(column);
    return automatic;
}

dbkit::Field* DatasetModel::field(int column) const
{
    const dbkit::Dataset* ds = m_dataset;
    if (!ds || !ds->active())
        return nullptr;
    const QString name = fieldNameAt(column);
    return name.isEmpty() ? nullptr : ds->findField(name);
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return QVariant();
    const dbkit::Field* f = field(index.column());
    if (!f)
        return QVariant();
    const dbkit::Dataset* ds = m_dataset;
    const int row = index.row();
    if (ds->hasGap() && row >= ds->gapRow() - FetchBatch / 2 && row < ds->gapRow() + FetchBatch / 2)
        fillGapSoon(row);
    switch (role) {
    case Qt::DisplayRole: {
        QString text = ds->displayText(row, f);
        // A date-time column narrower than its full text shows the date,
        // rather than a time cut in half.
        if (f->type() == dbkit::FieldType::DateTime && f->displayWidth() < 19)
            text = text.left(10);
        // One line per row: a memo shows its text run together.
        if (f->type() == dbkit::FieldType::Memo)
            text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        return text;
    }
    case Qt::EditRole:
        if (f->type() == dbkit::FieldType::Memo) {
            const QVariant v = ds->value(row, f);
            return v.metaType().id() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
        }
        return ds->displayText(row, f);
    case KeyRole:
        if (f->isLookup() && !f->keyFields().isEmpty())
            return ds->value(row, f->keyFields().first());
        return ds->value(row, f);
    case Qt::TextAlignmentRole:
        return numeric(f->type()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                  : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        const DbGridColumn c = column(section);
        if (!c.title.isEmpty())
            return c.title;
        if (const dbkit::Field* f = field(section))
            return f->displayLabel();
        // A closed dataset (one that failed to open, say) still knows the
        // labels of its declared fields.
        if (const dbkit::Field* declared = m_dataset ? m_dataset->findField(c.fieldName) : nullptr)
            return declared->displayLabel();
        return c.fieldName;
    }
    if (role == Qt::TextAlignmentRole)
        return Qt::AlignCenter;
    if (role != Qt::DisplayRole)
        return QVariant();
    const dbkit::Dataset* ds = m_dataset;
    if (!ds || !ds->active() || section != ds->currentRow())
        return QString();
    switch (ds->state()) {
    case dbkit::DatasetState::Edit: return QStringLiteral("I");
    case dbkit::DatasetState::Insert: return QStringLiteral("*");
    default: return QStringLiteral("►");
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!m_editable || column(index.column()).readOnly)
        return result;
    const dbkit::Field* f = field(index.column());
    if (!f || !f->canModify())
        return result;
    if (f->isLookup()) {
        // A look-up column is edited through its (single) key field.
        if (f->keyFields().size() != 1)
            return result;
        const dbkit::Field* key = m_dataset->findField(f->keyFields().first());
        if (!key || key->isLookup() || !key->canModify())
            return result;
    }
    return result | Qt::ItemIsEditable;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows || (role != Qt::EditRole && role != KeyRole))
        return false;
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    bool written = false;
    guarded([&] {
        // Only the current row is edited. An editor closing after the cursor
        // has moved on (its text was written when the row was posted) must
        // not drag the cursor back.
        if (index.row() != m_dataset->currentRow())
            return;
        dbkit::Field* f = field(index.column());
        if (!f)
            return;
        QVariant wanted;
        if (f->isLookup()) {
            if (role == KeyRole) {
                wanted = value;
            } else {
                // Text typed into a look-up cell names an entry of the list.
                const QString text = value.toString();
                dbkit::Dataset* list = f->lookupDataset();
                dbkit::ListLookup* keyed = text.isEmpty() ? nullptr
                                           : dbkit::ListLookup::answering(list, f->lookupKeyFields(),
                                                                          f->lookupResultField());
                if (keyed) {
                    // A long list is asked for the name, not read through.
                    const auto first = keyed->from(text, 1);
                    if (!first.isEmpty() && first[0].text == text)
                        wanted = first[0].key;
                } else {
                    const auto entries = LookupList::read(list, f->lookupKeyFields().value(0), f->lookupResultField());
                    for (const LookupEntry& e : entries)
                        if (e.text == text)
                            wanted = e.key;
                }
                if (!wanted.isValid() && !text.isEmpty())
                    return;
            }
            if (LookupList::sameKey(wanted, data(index, KeyRole))) {
                written = true;
                return;
            }
        } else {
            const QString text = value.toString();
            if (text == data(index, Qt::EditRole).toString()) {
                written = true;
                return;
            }
            wanted = text.isEmpty() ? QVariant() : QVariant(text);
        }
        if (!m_source->edit())
            return;
        // Starting the edit may have moved the cursor (an empty dataset
        // inserts instead); the field of the current row is what was meant.
        if (dbkit::Field* current = field(index.column()))
            current->setValue(wanted);
        written = true;
    });
    return written;
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    const dbkit::Dataset* ds = m_dataset;
    // Behind a gap the last rows are there already; the gap fills as it is
    // shown (see data()). Rows read during a walk are told of when it ends:
    // asking for more meanwhile would only read on unseen.
    // A stretch read around a row found far down grows onward as it is
    // scrolled past, like the start of the list.
    if (parent.isValid() || !ds || !ds->active() || ds->walking())
        return false;
    if (ds->hasGap())
        return ds->endGrowsOnward();
    return !ds->allFetched();
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_dataset)
        return;
    guarded([this] {
        if (m_dataset->hasGap())
            m_dataset->fetchMoreOnward(FetchBatch);
        else
            m_dataset->fetchMore(FetchBatch);
    });
}

} // namespace uikit
