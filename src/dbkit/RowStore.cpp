/*
 * Packs rows into records and appends them to blocks of bytes, keeping for each row id a location
 * that stays good whether its block is in memory or in a temporary file. add() and replace() write
 * through append(); row() and value() read through record(), which loads a spilled block first.
 * Starting a block and loading one both end in keepWithinBudget(), which spills the least recently
 * used blocks. Records go into the last block only, and that block is not spilled, so a block
 * already written to the file never needs writing again.
 */
#include "dbkit/RowStore.h"

#include "dbkit/Error.h"
#include "dbkit/RowCodec.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace dbkit {
namespace {

// A book list of 10^5 rows stays in memory; 10^6 rows keep this much.
// SHELFWISE_ROW_MEMORY (bytes) changes it, e.g. to run a suite with every
// row going through the file.
qint64 initialBudget()
{
    bool ok = false;
    const qint64 bytes = qEnvironmentVariable("SHELFWISE_ROW_MEMORY").toLongLong(&ok);
    // An unset, unparsable, zero or negative setting falls back to 16 MiB.
    return ok && bytes > 0 ? bytes : 16 * 1024 * 1024;
}

std::atomic<qint64> g_budget{initialBudget()};

// Blocks are what goes to the file and comes back; a small budget (a test's)
// gets small blocks, so that a few rows already cross it.
qint64 blockSize()
{
    // A budget of 4096 gives blocks of 1024 bytes; the default 16 MiB would give 4 MiB and is
    // capped at 64 KiB.
    return qBound(qint64(256), qint64(g_budget) / 4, qint64(64 * 1024));
}

// Writes seven bits per byte, lowest first, with the high bit set on every byte but the last: 300
// becomes 0xAC 0x02.
void putLength(std::string& out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

// Reverses putLength() and leaves `p` on the first byte after the length, which is where the
// record starts.
size_t getLength(const char*& p)
{
    size_t v = 0;
    int shift = 0;
    for (;;) {
        const unsigned char b = static_cast<unsigned char>(*p++);
        v |= size_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}

Error readFailed()
{
    return Error(QStringLiteral("Не удалось прочитать строки набора данных из временного файла"));
}

} // namespace

RowStore::RowStore() = default;

RowStore::~RowStore()
{
    if (m_file >= 0)
        ::close(m_file);
}

// All stores share this value, each comparing its own resident bytes with it. A lower budget takes
// effect in a store at its next new block or load.
void RowStore::setMemoryBudget(qint64 bytes) { g_budget = qMax<qint64>(bytes, 1); }
qint64 RowStore::memoryBudget() { return g_budget; }

void RowStore::clear()
{
    // Swapping with a temporary releases the memory, which the vector's own clear() would keep as
    // capacity.
    std::vector<Block>().swap(m_blocks);
    std::vector<quint64>().swap(m_locations);
    m_residentBytes = 0;
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_fileSize = 0;
    m_fileFailed = false;
}

quint64 RowStore::append(const std::string& record)
{
    std::string framed;
    putLength(framed, record.size());
    const qint64 need = qint64(framed.size() + record.size());
    const qint64 size = blockSize();
    // A record is not split between blocks; one larger than the block size gets a block of its own
    // length.
    if (m_blocks.empty() || m_blocks.back().size + need > size) {
        // The open block is full: it may go to the file from now on.
        m_blocks.emplace_back();
        m_blocks.back().bytes.reserve(size_t(qMax(need, size)));
        keepWithinBudget(quint32(m_blocks.size() - 1));
    }
    Block& block = m_blocks.back();
    // Taken before the size grows, so it points at the length prefix: block 2, offset 300 gives 2
    // * 2^32 + 300.
    const quint64 location = (quint64(m_blocks.size() - 1) << 32) | quint64(block.size);
    block.bytes += framed;
    block.bytes += record;
    block.size += need;
    block.lastUse = ++m_clock;
    m_residentBytes += need;
    return location;
}

quint32 RowStore::add(const Values& values)
{
    m_scratch.clear();
    rowcodec::pack(values, m_scratch);
    m_locations.push_back(append(m_scratch));
    return quint32(m_locations.size() - 1);
}

void RowStore::replace(quint32 id, const Values& values)
{
    m_scratch.clear();
    rowcodec::pack(values, m_scratch);
    // The id stays the same and points at the new record; the old one keeps its space in its block
    // until clear().
    m_locations[id] = append(m_scratch);
}

// The returned pointer goes into the block's own bytes, so it must be used before the next append
// or load; row() and value() unpack it at once.
const char* RowStore::record(quint32 id, size_t& size) const
{
    const quint64 location = m_locations[id];
    const auto blockIndex = quint32(location >> 32);
    const Block& block = m_blocks[blockIndex];
    if (!block.resident)
        load(blockIndex);
    block.lastUse = ++m_clock;
    const char* p = block.bytes.data() + (location & 0xffffffffu);
    size = getLength(p);
    return p;
}

RowStore::Values RowStore::row(quint32 id) const
{
    size_t size = 0;
    const char* data = record(id, size);
    return rowcodec::unpack(data, size);
}

QVariant RowStore::value(quint32 id, int column) const
{
    size_t size = 0;
    const char* data = record(id, size);
    return rowcodec::unpackOne(data, size, column);
}

void RowStore::load(quint32 blockIndex) const
{
    Block& block = m_blocks[blockIndex];
    block.bytes.resize(size_t(block.size));
    qint64 done = 0;
    while (done < block.size) {
        const ssize_t n = ::pread(m_file, block.bytes.data() + done, size_t(block.size - done),
                                  off_t(block.fileOffset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file counts as a failure too. The block stays non-resident, so a later read tries
        // again.
        if (n <= 0) {
            std::string().swap(block.bytes);
            throw readFailed();
        }
        done += n;
    }
    block.resident = true;
    m_residentBytes += block.size;
    // The block is pinned because its lastUse is still the old one here; record() updates it only
    // after load() returns, so it could be chosen as the oldest.
    keepWithinBudget(blockIndex);
}

bool RowStore::spill(Block& block) const
{
    // A block that was written before only gives up its memory.
    if (block.fileOffset < 0) {
        if (m_file < 0) {
            if (m_fileFailed)
                return false;
            // Unnamed at once: nothing is left behind, whatever happens to
            // the program, and nobody else opens it.
            QByteArray path = QFile::encodeName(QDir::tempPath() + QStringLiteral("/shelfwise-rows-XXXXXX"));
            m_file = ::mkstemp(path.data());
            if (m_file < 0) {
                m_fileFailed = true;
                return false;
            }
            ::unlink(path.constData());
        }
        qint64 done = 0;
        while (done < block.size) {
            const ssize_t n = ::pwrite(m_file, block.bytes.data() + done, size_t(block.size - done),
                                       off_t(m_fileSize + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A full disk costs memory, not rows.
                m_fileFailed = true;
                return false;
            }
            done += n;
        }
        // Set only after the whole block is written, so a write that stops halfway leaves the
        // block resident and its offset unset.
        block.fileOffset = m_fileSize;
        m_fileSize += block.size;
    }
    std::string().swap(block.bytes);
    block.resident = false;
    m_residentBytes -= block.size;
    return true;
}

void RowStore::keepWithinBudget(quint32 pinned) const
{
    const qint64 budget = g_budget;
    const quint32 open = quint32(m_blocks.size() - 1);
    while (m_residentBytes > budget) {
        Block* oldest = nullptr;
        for (quint32 i = 0; i < m_blocks.size(); ++i) {
            Block& b = m_blocks[i];
            if (!b.resident || i == pinned || i == open)
                continue;
            if (!oldest || b.lastUse < oldest->lastUse)
                oldest = &b;
        }
        // With nothing left to spill, or when spilling fails, the store stays over budget and
        // keeps its rows.
        if (!oldest || !spill(*oldest))
            return;
    }
}

} // namespace dbkit
