/*
 * Keeps a growing list of bands: the newest stays open in m_last, earlier ones are settled in
 * memory or in a temporary file. append() settles the previous band through commitLast(), which
 * records a slot, and at() and heightMm() look the band up by that slot. Copies share one Spill
 * with its file position and font table, so even a const read changes shared state and must not
 * overlap another read or write.
 */
#include "reportkit/PreparedBands.h"

#include <QDataStream>
#include <QTemporaryFile>

#include <stdexcept>

namespace reportkit {

// The file of packed bands and the fonts they name by number. Reports use a
// few fonts, and the last one used is nearly always the next.
struct PreparedBands::Spill {
    // Deleted from disk with the Spill, once the last PreparedBands sharing it lets go.
    QTemporaryFile file;
    QList<QFont> fonts;
    int lastFont = -1;
    QByteArray buffer;
    // Bands are written one after another; a read moves the file position,
    // and only then does the next write seek back to the end.
    qint64 end = 0;
    bool atEnd = true;

    Spill()
    {
        if (!file.open())
            throw std::runtime_error("no temporary file for the report's bands");
    }
    // Packed cells store the number returned here, so entries of fonts must never be removed or
    // reordered while the file is in use.
    int fontIndex(const QFont& font)
    {
        if (lastFont >= 0 && fonts[lastFont] == font)
            return lastFont;
        lastFont = int(fonts.indexOf(font));
        if (lastFont < 0) {
            fonts.append(font);
            lastFont = int(fonts.size()) - 1;
        }
        return lastFont;
    }
};

namespace {

// Lines equal to the whole text (a text on one line) are written as a mark.
const qint32 kLinesAreText = -1;

bool hasDrawing(const PreparedBand& band)
{
    for (const PreparedCell& cell : band.cells)
        if (cell.drawing)
            return true;
    return false;
}

} // namespace

PreparedBands::PreparedBands() = default;
PreparedBands::~PreparedBands() = default;
PreparedBands::PreparedBands(const PreparedBands&) = default;
PreparedBands& PreparedBands::operator=(const PreparedBands&) = default;
PreparedBands::PreparedBands(PreparedBands&&) noexcept = default;
PreparedBands& PreparedBands::operator=(PreparedBands&&) noexcept = default;

void PreparedBands::clear()
{
    // Resetting m_spill gives up only this object's share; a copy can still read its packed bands.
    m_slots.clear();
    m_resident.clear();
    m_last.reset();
    m_spill.reset();
}

void PreparedBands::append(PreparedBand band)
{
    commitLast();
    m_last = std::move(band);
}

void PreparedBands::commitLast()
{
    if (!m_last)
        return;
    PreparedBand band = std::move(*m_last);
    m_last.reset();
    Slot slot;
    slot.heightMm = band.heightMm;
    // The packed form has no place for a drawing, so such a band stays resident at any index. For
    // a resident slot, size is the position in m_resident: if band 1500 is the first with a
    // drawing after 1024 resident ones, it gets size 1024 while offset stays -1.
    if (m_slots.size() < size_t(kResident) || hasDrawing(band)) {
        slot.size = qint32(m_resident.size());
        m_resident.append(std::move(band));
        m_slots.push_back(slot);
        return;
    }
    if (!m_spill)
        m_spill = std::make_shared<Spill>();
    Spill& spill = *m_spill;
    spill.buffer.clear();
    {
        QDataStream out(&spill.buffer, QIODevice::WriteOnly);
        // at() reads these fields back in the same order and types, so both must change together.
        out << band.heightMm << band.background << band.ruleBelow << qint32(band.cells.size());
        for (const PreparedCell& cell : std::as_const(band.cells)) {
            out << cell.rectMm << cell.text;
            if (cell.lines.size() == 1 && cell.lines.first() == cell.text)
                out << kLinesAreText;
            else
                out << qint32(cell.lines.size()) << cell.lines;
            out << qint32(spill.fontIndex(cell.font)) << qint32(cell.alignment.toInt()) << cell.lineSpacingMm
                << cell.framed << qint32(cell.row);
        }
    }
    slot.offset = spill.end;
    slot.size = qint32(spill.buffer.size());
    if ((!spill.atEnd && !spill.file.seek(spill.end)) || spill.file.write(spill.buffer) != spill.buffer.size())
        throw std::runtime_error("the report's bands could not be written");
    spill.end += slot.size;
    spill.atEnd = true;
    m_slots.push_back(slot);
}

double PreparedBands::heightMm(int index) const
{
    // The open band has no slot yet: with three slots, index 3 means m_last. Other heights come
    // from the slot, without touching the file.
    if (index == int(m_slots.size()))
        return m_last->heightMm;
    return m_slots[size_t(index)].heightMm;
}

PreparedBand PreparedBands::at(int index) const
{
    if (index == int(m_slots.size()))
        return *m_last;
    const Slot& slot = m_slots[size_t(index)];
    if (slot.offset < 0)
        return m_resident.at(slot.size);
    Spill& spill = *m_spill;
    // Cleared before the seek, so the next write returns to the end even if this read fails.
    spill.atEnd = false;
    if (!spill.file.seek(slot.offset))
        throw std::runtime_error("the report's bands could not be read");
    const QByteArray bytes = spill.file.read(slot.size);
    QDataStream in(bytes);
    PreparedBand band;
    qint32 cells = 0;
    in >> band.heightMm >> band.background >> band.ruleBelow >> cells;
    band.cells.reserve(cells);
    for (qint32 i = 0; i < cells; ++i) {
        PreparedCell cell;
        qint32 lines = 0, font = 0, alignment = 0, row = 0;
        in >> cell.rectMm >> cell.text >> lines;
        if (lines == kLinesAreText)
            cell.lines = QStringList{cell.text};
        else
            in >> cell.lines;
        in >> font >> alignment >> cell.lineSpacingMm >> cell.framed >> row;
        cell.font = spill.fonts.value(font);
        cell.alignment = Qt::Alignment(alignment);
        cell.row = row;
        band.cells.append(std::move(cell));
    }
    return band;
}

} // namespace reportkit
