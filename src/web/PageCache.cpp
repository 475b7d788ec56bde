#include "web/PageCache.h"

#include <QString>

#include <firebird/Interface.h>

#include <cstdio>

namespace web {

namespace {

Firebird::IMaster* master()
{
    return Firebird::fb_get_master_interface();
}

} // namespace

PageCache::PageCache(const Connection& connection, int pages)
{
    if (pages <= 0)
        return;
    Firebird::ThrowStatusWrapper status(master()->getStatus());
    Firebird::IXpbBuilder* dpb = nullptr;
    Firebird::IProvider* provider = master()->getDispatcher();
    try {
        dpb = master()->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name,
                          connection.user.isEmpty() ? "SYSDBA" : connection.user.toUtf8().constData());
        if (!connection.password.isEmpty())
            dpb->insertString(&status, isc_dpb_password, connection.password.toUtf8().constData());
        if (!connection.role.isEmpty())
            dpb->insertString(&status, isc_dpb_sql_role_name, connection.role.toUtf8().constData());
        dpb->insertTag(&status, isc_dpb_utf8_filename);
        // The embedded engine takes the size from the database's
        // configuration, which an attachment may give for itself.
        dpb->insertInt(&status, isc_dpb_num_buffers, pages);
        dpb->insertString(&status, isc_dpb_config, QStringLiteral("DefaultDbCachePages = %1").arg(pages).toUtf8().constData());
        const QByteArray name = connection.database.toUtf8();
        m_attachment = provider->attachDatabase(&status, name.constData(), dpb->getBufferLength(&status),
                                                dpb->getBuffer(&status));
    } catch (const Firebird::FbException& e) {
        // Only an optimisation: the workers' own attachments say what is wrong.
        char text[512];
        master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "shelfwise-web: page cache left as the engine sets it: %s\n", text);
        m_attachment = nullptr;
    }
    if (dpb)
        dpb->dispose();
    provider->release();
    status.dispose();
}

PageCache::~PageCache()
{
    if (!m_attachment)
        return;
    auto* attachment = static_cast<Firebird::IAttachment*>(m_attachment);
    Firebird::ThrowStatusWrapper status(master()->getStatus());
    try {
        attachment->detach(&status);
    } catch (const Firebird::FbException&) {
        attachment->release();
    }
    status.dispose();
}

} // namespace web
