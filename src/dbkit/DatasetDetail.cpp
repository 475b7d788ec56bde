/*
 * Keeps the list of detail datasets in step with this master. The pointers are guarded and turn
 * null when a detail is destroyed, so null entries are swept out before the list is walked. Open
 * edits in details are posted on request, and details follow the master's row unless a running
 * walk leaves them out.
 */
#include "dbkit/Dataset.h"
#include "dbkit/DatasetInternal.h"

#include "dbkit/WalkScope.h"

namespace dbkit {

namespace impl = datasetimpl;

// -------------------------------------------------------- master/detail

void Dataset::addDetail(Dataset* detail)
{
    if (!m_details.contains(detail))
        m_details << detail;
}

void Dataset::removeDetail(Dataset* detail)
{
    m_details.removeAll(detail);
}

void Dataset::checkDetails()
{
    m_details.removeAll(nullptr);
    for (const QPointer<Dataset>& detail : std::as_const(m_details))
        if (detail && detail->editing())
            detail->post();
}

bool Dataset::sameValue(const QVariant& a, const QVariant& b)
{
    // Two nulls are equal; a null and a value are not.
    if (impl::isNull(a) || impl::isNull(b))
        return impl::isNull(a) && impl::isNull(b);
    const int ta = a.metaType().id();
    const int tb = b.metaType().id();
    // References compare by id without reading content, so a reference never equals plain bytes
    // here.
    if (isBlobRef(a) || isBlobRef(b))
        return isBlobRef(a) && isBlobRef(b) && a.value<BlobRef>() == b.value<BlobRef>();
    if (ta == QMetaType::QByteArray || tb == QMetaType::QByteArray)
        return ta == tb && a.toByteArray() == b.toByteArray();
    return impl::keyPart(a) == impl::keyPart(b);
}

bool Dataset::detailFollows(const Dataset* detail) const
{
    for (const WalkScope* walk : m_walks)
        if (!walk->keepsLive(detail))
            return false;
    return true;
}

void Dataset::detailsCatchUp()
{
    m_details.removeAll(nullptr);
    // A copy is walked, so details added or removed while one follows don't disturb the loop.
    const QList<QPointer<Dataset>> details = m_details;
    for (const QPointer<Dataset>& detail : details)
        if (detail && detailFollows(detail))
            detail->followMaster();
}

} // namespace dbkit
