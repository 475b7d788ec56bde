#pragma once
// The engine's page cache for the web's own attachments. An embedded
// catalogue opened with the engine's default cache (2048 pages, 16 MB at
// 8 KB a page) reads most pages of a large catalogue from the file again on
// every search: at 10^6 books the workers spent their time reading pages in
// and out of a cache too small for them, not waiting on each other. The
// attachment that opens the database in a process sets the size of the
// cache all later ones share; this one asks for a larger cache and stays
// attached until the workers are attached to the database opened with it:
// they keep it open, and the last of them closes it as any attachment does.
// (Held to the end instead, its detach as the last one once spun in the
// engine's shutdown for minutes, holding the engine's lock for the whole
// machine.) Over a server the size is the server's own and the request
// changes nothing.

#include "web/Catalogue.h"

namespace web {

class PageCache {
public:
    // `pages` 0: the engine's default, nothing is attached.
    PageCache(const Connection& connection, int pages);

    // Pages enough to hold a catalogue file whole (a million books is some
    // 1.2 GB), within a quarter of the machine's memory; 0 for a catalogue
    // on a server, whose cache is the server's.
    static int pagesFor(const QString& database);
    ~PageCache();
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    // Whether the attachment that sets the cache is held.
    bool held() const { return m_attachment != nullptr; }

private:
    void* m_attachment = nullptr;  // Firebird::IAttachment
};

} // namespace web
