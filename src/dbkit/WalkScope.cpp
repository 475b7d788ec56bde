#include "dbkit/WalkScope.h"

#include "dbkit/Dataset.h"

namespace dbkit {

WalkScope::WalkScope(Dataset* master, const QStringList& liveDetails)
    : m_master(master), m_liveNames(liveDetails)
{
    if (m_master)
        m_master->m_walks << this;
}

WalkScope::WalkScope(Dataset* master, const QList<Dataset*>& liveDetails) : m_master(master)
{
    for (Dataset* d : liveDetails)
        m_liveDetails << d;
    if (m_master)
        m_master->m_walks << this;
}

WalkScope::~WalkScope()
{
    if (!m_master)
        return;
    m_master->m_walks.removeAll(this);
    // Catching up must not throw out of a destructor; a detail that cannot
    // read its rows closes itself, as when its master moves.
    m_master->detailsCatchUp();
    if (m_master && m_master->m_walks.isEmpty()) {
        m_master->announceWalkFetched();
        if (m_master)
            emit m_master->walkEnded();
    }
}

bool WalkScope::keepsLive(const Dataset* detail) const
{
    if (!detail)
        return false;
    for (const QPointer<Dataset>& d : m_liveDetails)
        if (d == detail)
            return true;
    const QString name = detail->objectName();
    return !name.isEmpty() && m_liveNames.contains(name, Qt::CaseInsensitive);
}

} // namespace dbkit
