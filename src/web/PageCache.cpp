/*
 * Works out how many pages the Firebird cache should have for a catalogue file, and opens an
 * attachment that asks for a given number. The constructor attaches and the destructor detaches,
 * so the object's lifetime is that of the attachment. A failed attach is reported on stderr and
 * leaves the object empty, without an exception.
 */
#include "web/PageCache.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <unistd.h>

#include <firebird/Interface.h>

#include <cstdio>

namespace web {

namespace {

Firebird::IMaster* master()
{
    return Firebird::fb_get_master_interface();
}

} // namespace

int PageCache::pagesFor(const QString& database)
{
    const QFileInfo file(database);
    // A name that is no local file, such as a server's host:path, gives 0, which the constructor
    // takes as nothing to do.
    if (!file.isFile())
        return 0;
    // The page size is a 16-bit number at byte 16 of the header page.
    int pageSize = 8192;
    QFile f(database);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(18);
        if (head.size() == 18) {
            // The low byte comes first: 0x00 and 0x20 give 8192. A value outside the four sizes
            // leaves the default in place.
            const int size = quint8(head[16]) | (quint8(head[17]) << 8);
            if (size == 4096 || size == 8192 || size == 16384 || size == 32768)
                pageSize = size;
        }
    }
    const qint64 memory = qint64(::sysconf(_SC_PHYS_PAGES)) * qint64(::sysconf(_SC_PAGESIZE));
    // The file's pages plus a tenth. At 8192 bytes a page, 1200000000 bytes give 146484 + 14648 =
    // 161132, which fits within a quarter of 8 GiB, 262144 pages.
    const qint64 wanted = file.size() / pageSize + file.size() / pageSize / 10;
    const qint64 most = memory > 0 ? memory / 4 / pageSize : 65536;
    // The lower bound holds even where a quarter of the memory is less; the upper one keeps the
    // result within int.
    return int(std::clamp<qint64>(std::min(wanted, most), 2048, 1 << 20));
}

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
    // Still null if getXpbBuilder itself threw.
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
        // A successful detach releases the interface itself; after a failed one the reference must
        // still be dropped. The exception stops here because a destructor must not throw.
        attachment->release();
    }
    status.dispose();
}

} // namespace web
