#include "admin/UnforcedWrites.h"

#include "dbkit/Error.h"

namespace admin {

UnforcedWrites::UnforcedWrites(const QString& name, const dbkit::CreateOptions& login)
    : m_name(name)
{
    if (!dbkit::isLocalDatabaseName(m_name))
        return;
    m_options.user = login.user;
    m_options.password = login.password;
    try {
        m_wasOn = dbkit::forcedWrites(m_name, m_options);
        if (m_wasOn)
            dbkit::setForcedWrites(m_name, false, m_options);
    } catch (const dbkit::Error&) {
        m_wasOn = false;  // the load goes on with the writes as they are
    }
}

UnforcedWrites::~UnforcedWrites()
{
    if (!m_wasOn)
        return;
    try {
        dbkit::setForcedWrites(m_name, true, m_options);
    } catch (const dbkit::Error&) {
        // The load itself has succeeded or failed already; nothing to add.
    }
}

} // namespace admin
