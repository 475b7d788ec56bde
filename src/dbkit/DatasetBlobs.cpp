// Binary blobs of a dataset's rows: the rows hold the server's ids (see
// BlobRef.h), and the content is read when a field's value is asked for.

#include "dbkit/Dataset.h"
#include "dbkit/DatasetInternal.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/FbClient.h"
#include "dbkit/Transaction.h"

namespace dbkit {

using datasetimpl::isNull;

QVariant Dataset::value(int row, const Field* field) const
{
    const QVariant stored = storedValue(row, field);
    if (!isBlobRef(stored))
        return stored;
    // The row being edited is found by the key it was read with; a new
    // row, by nothing.
    if (editing() && row == m_current)
        return contentOf(stored, field, state() == State::Edit ? &m_oldValues : nullptr);
    const RowValues values = m_cache.visible(row);
    return contentOf(stored, field, &values);
}

// Read where the kit's reads run now: in the write transaction while one
// runs (a row written and not yet committed is seen there only), else in
// the read-only transaction of the open read scope, or one of its own.
QByteArray Dataset::readBlob(const BlobRef& ref) const
{
    Transaction* t = transaction();
    if (!t || !m_database || !m_database->attachment())
        throw Error(QStringLiteral("Нет соединения с базой данных"));
    t->checkActive();
    if (t->writing())
        return m_database->attachment()->readBlob(t->handle(), ref.id);
    Transaction::ReadScope scope(t);
    return m_database->attachment()->readBlob(t->sharedRead()->handle(), ref.id);
}

// An id read a while ago may since name another row's blob: once the row
// changed or went and its old version was collected, the server gives the
// place to whatever it stores next. So the blob is read as the row's key
// finds it now (the id again, without content, then the content, in one
// transaction); only a row that cannot be found by key is read by its id.
QVariant Dataset::contentOf(const QVariant& stored, const Field* field, const RowValues* values) const
{
    if (!isBlobRef(stored))
        return stored;
    const BlobRef ref = stored.value<BlobRef>();
    if (ref == m_blobRead)
        return m_blobContent;
    const int column = field && !field->isLookup() ? field->m_column : -1;
    if (values && column >= 0) {
        Transaction::ReadScope scope(transaction());
        const std::optional<QVariant> now = storedNow(*values, column);
        if (now) {
            if (!isBlobRef(*now))
                return *now;  // the row is gone or has no blob now
            const BlobRef current = now->value<BlobRef>();
            const QByteArray bytes = readBlob(current);
            // Kept for the id the rows hold only while it is the row's.
            if (current == ref) {
                m_blobRead = ref;
                m_blobContent = bytes;
            }
            return bytes;
        }
    }
    const QByteArray bytes = readBlob(ref);
    m_blobRead = ref;
    m_blobContent = bytes;
    return bytes;
}

bool Dataset::sameContent(const QVariant& a, const QVariant& b) const
{
    if (isBlobRef(a) != isBlobRef(b) && !isNull(a) && !isNull(b))
        return sameValue(isBlobRef(a) ? QVariant(readBlob(a.value<BlobRef>())) : a,
                         isBlobRef(b) ? QVariant(readBlob(b.value<BlobRef>())) : b);
    return sameValue(a, b);
}

std::optional<QVariant> Dataset::storedNow(const RowValues&, int) const
{
    return std::nullopt;
}

} // namespace dbkit
