#pragma once
// The detail bands of a prepared report, in order. A long report holds one
// band per record, each a handful of cells with their texts and lines: a
// million of them would take gigabytes. Past the first bands, a band is kept
// packed in a temporary file (its cells' fonts in a small table), and only
// its height stays in memory, so memory hardly grows with the pages; a page
// reads back its few bands when it is painted. Bands with drawings stay in
// memory, and so does the last band, which may still be changed (last()).
//
// Bands are read back by value: at() and operator[] give a copy; iterating
// gives each band in turn.

#include "reportkit/PreparedBand.h"

#include <QList>

#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace reportkit {

class PreparedBands {
public:
    PreparedBands();
    ~PreparedBands();
    // A copy shares the packed bands (the file only grows: what one copy
    // wrote is never overwritten by the other).
    PreparedBands(const PreparedBands&);
    PreparedBands& operator=(const PreparedBands&);
    PreparedBands(PreparedBands&&) noexcept;
    PreparedBands& operator=(PreparedBands&&) noexcept;

    int size() const { return int(m_slots.size()) + (m_last ? 1 : 0); }
    bool isEmpty() const { return size() == 0; }
    void reserve(int) {}
    void clear();
    void append(PreparedBand band);
    // Band `index` (0-based, in range).
    PreparedBand at(int index) const;
    PreparedBand operator[](int index) const { return at(index); }
    double heightMm(int index) const;
    // The last band, which stays open to changes until the next append.
    PreparedBand& last() { return *m_last; }
    const PreparedBand& last() const { return *m_last; }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = PreparedBand;
        using difference_type = int;
        using pointer = void;
        using reference = PreparedBand;
        const_iterator(const PreparedBands* bands, int index) : m_bands(bands), m_index(index) {}
        PreparedBand operator*() const { return m_bands->at(m_index); }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

    private:
        const PreparedBands* m_bands;
        int m_index;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // Bands kept in memory before the rest go to the file.
    static constexpr int kResident = 1024;

private:
    struct Spill;
    struct Slot {
        double heightMm = 0;
        qint64 offset = -1;  // in the file; -1: m_resident[size]
        qint32 size = 0;
    };
    void commitLast();

    std::vector<Slot> m_slots;  // every band but the last
    QList<PreparedBand> m_resident;
    std::optional<PreparedBand> m_last;
    std::shared_ptr<Spill> m_spill;
};

} // namespace reportkit
