#pragma once
// Packed rows (see RowCodec) in blocks of bytes. Up to a memory budget the
// blocks stay in memory; beyond it the least recently used ones go to an
// unnamed temporary file and come back when a row in them is read, so a
// dataset scrolled through a million rows keeps its memory bounded and
// still holds every row it read, exactly as read. Internal to the kit.

#include <QList>
#include <QVariant>

#include <string>
#include <vector>

namespace dbkit {

class RowStore {
public:
    using Values = QList<QVariant>;

    RowStore();
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Forgets every row (and the temporary file).
    void clear();
    // Stores a row; returns its id (0, 1, ... in order of adding).
    quint32 add(const Values& values);
    // Stores new values for row `id` (the old bytes are dropped from use).
    void replace(quint32 id, const Values& values);
    Values row(quint32 id) const;
    QVariant value(quint32 id, int column) const;
    quint32 count() const { return quint32(m_locations.size()); }

    // Bytes of blocks kept in memory per store, at least one block. For
    // tests, which cross the budget with a few rows.
    static void setMemoryBudget(qint64 bytes);
    static qint64 memoryBudget();
    // Bytes held in memory now, and written to the temporary file so far.
    qint64 residentBytes() const { return m_residentBytes; }
    qint64 spilledBytes() const { return m_fileSize; }

private:
    struct Block {
        std::string bytes;      // empty while the block waits in the file
        qint64 fileOffset = -1;  // where it was written, -1 when never
        qint64 size = 0;
        mutable quint64 lastUse = 0;
        bool resident = true;
    };
    quint64 append(const std::string& record);
    const char* record(quint32 id, size_t& size) const;
    void load(quint32 block) const;
    void keepWithinBudget(quint32 pinned) const;
    bool spill(Block& block) const;

    mutable std::vector<Block> m_blocks;
    std::vector<quint64> m_locations;  // per row id: block << 32 | offset
    mutable qint64 m_residentBytes = 0;
    mutable quint64 m_clock = 0;
    mutable int m_file = -1;
    mutable qint64 m_fileSize = 0;
    mutable bool m_fileFailed = false;
    std::string m_scratch;
};

} // namespace dbkit
