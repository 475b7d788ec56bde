/*
 * Reads and writes files of MARC records in ISO 2709 or MARCXML, one record at a time. The reader
 * keeps a sliding buffer over the device: fill() extends it, and nextIso() or nextXml() finds
 * where one record ends, moves past it and only then decodes it, so a bad record does not stop the
 * ones after it. next() returns true for a damaged record as well, with the reason in the item's
 * problem, and false when no further record is found. The writer opens the XML collection on first
 * use and closes it in finish(). decodeRecord() handles a single record already in memory.
 */
#include "marc/RecordFile.h"

#include "marc/Iso2709.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cctype>

namespace marc {

QString formatName(Format format)
{
    return format == Format::Iso2709 ? QStringLiteral("iso2709") : QStringLiteral("marcxml");
}

// Accepts both names that formatName() gives, along with common short forms, ignoring case and
// surrounding blanks. Anything else, the empty string included, gives no format.
std::optional<Format> formatFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("iso2709") || n == QLatin1String("marc") || n == QLatin1String("mrc"))
        return Format::Iso2709;
    if (n == QLatin1String("marcxml") || n == QLatin1String("xml"))
        return Format::MarcXml;
    return std::nullopt;
}

namespace {

constexpr qsizetype kChunk = 1 << 20;

// What the record says of its own charset, still as raw bytes because nothing can be decoded
// before the charset is chosen. MARC 21 has it in leader/09; otherwise it is the eight bytes from
// offset 26 of field 100 $a, the extra 2 stepping over the delimiter and the code. A missing or
// short field gives fewer bytes or none.
QByteArray declaredCharset(const QByteArray& record, Scheme scheme)
{
    if (scheme == Scheme::Marc21)
        return record.mid(9, 1);
    const QByteArray field = iso2709::rawField(record, "100");
    const qsizetype a = field.indexOf("\x1f" "a");
    return a < 0 ? QByteArray() : field.mid(a + 2 + 26, 8);
}

// Checks, chooses the charset and decodes one framed ISO 2709 record; the
// record handed on is always a valid one (validRecord()), what was mended
// in it listed in the item's warnings.
void decodeIso(Codec& codec, const QByteArray& rec, Scheme scheme, Charset requested, ReadItem& item)
{
    qsizetype at = 0;
    // The offset moves from the start of the record to the place of the fault, so the item points
    // at the damaged byte.
    if (const QString fault = iso2709::check(rec, &at); !fault.isEmpty()) {
        item.problem = fault;
        item.offset += at;
        return;
    }
    const CharsetChoice choice = chooseCharset(iso2709::dataArea(rec), scheme, declaredCharset(rec, scheme), requested);
    if (!choice.error.isEmpty()) {
        item.problem = choice.error;
        return;
    }
    // Set before decoding, so an item whose decoding fails still carries its charset and raw
    // bytes.
    item.charset = choice.charset;
    item.raw = rec;
    QString error;
    const std::optional<Record> r = codec.decode(rec, choice.charset, &error, &item.warnings);
    if (!r) {
        item.problem = error;
        return;
    }
    QStringList fixes;
    item.record = validRecord(*r, scheme, &fixes);
    item.warnings += fixes;
}

// Where a leader seems to start: the record length, status and type, the
// base address and the entry map's "45" a damaged record rarely imitates.
bool leaderAt(const QByteArray& b, qsizetype p)
{
    // All 24 bytes must be in the buffer; the tests below index them unchecked.
    if (p < 0 || p + 24 > b.size())
        return false;
    auto digit = [&](qsizetype i) { return b.at(p + i) >= '0' && b.at(p + i) <= '9'; };
    auto letter = [&](qsizetype i) { return (b.at(p + i) >= 'a' && b.at(p + i) <= 'z') || b.at(p + i) == ' '; };
    for (int i : {0, 1, 2, 3, 4, 12, 13, 14, 15, 16})
        if (!digit(i))
            return false;
    return letter(5) && letter(6) && b.at(p + 20) == '4' && b.at(p + 21) == '5';
}

// The first place after `from` and before `to` where another record's
// leader stands.
qsizetype nextLeader(const QByteArray& b, qsizetype from, qsizetype to)
{
    // The place `from` itself is tested too, so a caller standing on a leader has to pass the byte
    // after it.
    for (qsizetype p = from; p < to; ++p)
        if (leaderAt(b, p))
            return p;
    return -1;
}

// A MARCXML record's bytes as UTF-8 an XML reader takes: malformed
// sequences and control characters XML forbids become U+FFFD. Returns how
// many were replaced.
int repairUtf8(QByteArray& bytes)
{
    // Plain ASCII without forbidden control characters needs no repair and is left without a
    // decoding pass.
    bool clean = true;
    for (char ch : bytes) {
        const uchar c = uchar(ch);
        if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            clean = false;
            break;
        }
    }
    if (clean)
        return 0;
    // Stateless, so a sequence broken off at the end of the bytes counts as an error instead of
    // being held back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    int replaced = 0;
    for (QChar& c : text)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) ||
            c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            c = QChar(QChar::ReplacementCharacter);
            ++replaced;
        }
    if (decoder.hasError() || replaced > 0) {
        replaced += int(text.count(QChar(QChar::ReplacementCharacter))) - replaced;
        bytes = text.toUtf8();
        return std::max(replaced, 1);
    }
    return 0;
}

// The start of the next <record> (any prefix) at or after `from`, and the
// name as written ("record", "marc:record").
qsizetype recordStart(const QByteArray& b, qsizetype from, QByteArray* name)
{
    for (qsizetype p = b.indexOf('<', from); p >= 0; p = b.indexOf('<', p + 1)) {
        qsizetype q = p + 1;
        while (q < b.size() && (std::isalnum(uchar(b.at(q))) || b.at(q) == ':' || b.at(q) == '_' || b.at(q) == '-' ||
                                b.at(q) == '.'))
            ++q;
        // The name runs to the end of the buffer and may go on in bytes not read yet, so nothing
        // is decided; the caller reads more and searches again.
        if (q >= b.size())
            return -1;
        const QByteArray n = b.mid(p + 1, q - p - 1);
        const char after = b.at(q);
        // The whole name must match, so "records" and "recordData" are passed over. A closing tag
        // never matches either, since the slash after "<" leaves the name empty.
        if ((n == "record" || n.endsWith(":record")) && (after == '>' || after == '/' || std::isspace(uchar(after)))) {
            *name = n;
            return p;
        }
    }
    return -1;
}

} // namespace

// The device is held by reference and has to outlive the reader.
RecordReader::RecordReader(QIODevice& in, Format format, Scheme scheme, Charset requested)
    : m_in(in)
    , m_format(format)
    , m_scheme(scheme)
    , m_requested(requested)
{
}

RecordReader::~RecordReader() = default;

// Bytes already dropped from the front of the buffer plus the place within it, which gives the
// offset counted from where reading began.
qint64 RecordReader::position() const
{
    return m_consumed + m_pos;
}

bool RecordReader::next(ReadItem& item)
{
    item = ReadItem();
    return m_format == Format::Iso2709 ? nextIso(item) : nextXml(item);
}

// Tries to have `n` unread bytes in the buffer. False means the device gave no more, but whatever
// it did give is kept and can be used. Only m_pos is adjusted when the front is dropped, so any
// other index into the buffer must be found anew after a call.
bool RecordReader::fill(qsizetype n)
{
    while (m_buffer.size() - m_pos < n) {
        // The read part is dropped only once it exceeds one chunk, so the rest of the buffer is
        // not moved for every small record.
        if (m_pos > kChunk) {
            m_buffer.remove(0, m_pos);
            m_consumed += m_pos;
            m_pos = 0;
        }
        const QByteArray chunk = m_in.read(std::max(kChunk, n));
        if (chunk.isEmpty())
            return false;
        m_buffer += chunk;
    }
    return true;
}

bool RecordReader::nextIso(ReadItem& item)
{
    // Line breaks, DOS end-of-file marks, stray terminators and NUL padding
    // some programs put between records or after the last one.
    for (;;) {
        if (!fill(1))
            return false;
        const char c = m_buffer.at(m_pos);
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t' && c != '\x1a' && c != '\x1d' && c != '\0')
            break;
        ++m_pos;
    }
    // Counted after the filler is skipped, so padding at the end of a file makes no record.
    item.number = ++m_number;
    item.offset = m_consumed + m_pos;

    // A record is at most 99999 bytes: what lies within that reach decides
    // where this one ends. The leader's length is believed only where the
    // bytes agree; otherwise the record ends at its terminator, or where the
    // next leader starts, so one damaged record never takes the next with it.
    constexpr qsizetype kReach = 100000;
    // The result does not matter: near the end of the file fewer bytes are there, and `avail`
    // takes account of that.
    fill(kReach);
    const qsizetype avail = std::min<qsizetype>(m_buffer.size() - m_pos, kReach);
    const bool atEnd = m_buffer.size() - m_pos <= kReach && m_in.atEnd();
    // Stays -1 when fewer than five bytes are left or one of the five is no digit: "00714" gives
    // 714, "007x4" gives -1. A negative length fails both tests on the length below, leaving the
    // terminator or the next leader to decide.
    int length = -1;
    if (avail >= 5) {
        length = 0;
        for (int i = 0; i < 5 && length >= 0; ++i) {
            const char c = m_buffer.at(m_pos + i);
            length = c >= '0' && c <= '9' ? length * 10 + (c - '0') : -1;
        }
    }
    // Counted from the start of the record, not of the buffer; a terminator beyond the reach
    // counts as none.
    const qsizetype terminator = [&] {
        const qsizetype t = m_buffer.indexOf(iso2709::kRecordEnd, m_pos);
        return t >= 0 && t - m_pos < avail ? t - m_pos : qsizetype(-1);
    }();

    QByteArray rec;
    qsizetype consumed = 0;
    QString note;
    // The sound case: the terminator is the last byte the length covers. The least length is 25, a
    // leader of 24 bytes and the terminator.
    if (length >= 25 && terminator == length - 1) {
        rec = m_buffer.mid(m_pos, length);
        // The terminator is missing where the length puts it, yet the length is confirmed by a
        // leader right after it or by the end of the file. With length 500 the first 499 bytes are
        // kept and a terminator is set as the 500th. At the end of the file the length may exceed
        // what is there by one, when just the terminator was lost.
        consumed = length;
    } else if (length >= 25 && (terminator < 0 || terminator > length - 1) &&
               ((length <= avail && leaderAt(m_buffer, m_pos + length)) ||
                (atEnd && terminator < 0 && (length == avail || length == avail + 1)))) {
        rec = m_buffer.mid(m_pos, std::min<qsizetype>(length - 1, avail)) + iso2709::kRecordEnd;
        consumed = std::min<qsizetype>(length, avail);
        note = QStringLiteral("нет конца записи");
    } else {
        // The length is of no use here. A leader standing before the terminator means this record
        // lost its end and the terminator belongs to a later one, so the cut is made at that
        // leader. The search starts one byte on, so as not to find this record's own.
        const qsizetype limit = terminator >= 0 ? terminator : avail;
        const qsizetype next = nextLeader(m_buffer, m_pos + 1, m_pos + limit);
        if (next >= 0) {
            consumed = next - m_pos;
            rec = m_buffer.mid(m_pos, consumed);
            if (!rec.endsWith(iso2709::kRecordEnd))
                rec += iso2709::kRecordEnd;
            note = QStringLiteral("нет конца записи");
        } else if (terminator >= 0) {
            consumed = terminator + 1;
            rec = m_buffer.mid(m_pos, consumed);
        } else {
            // Neither a terminator nor another leader within reach: the whole stretch is given up
            // as one faulty record, which also moves the reader forward.
            consumed = avail;
            item.problem = QStringLiteral("запись оборвана: нет конца записи");
            m_pos += consumed;
            return true;
        }
    }
    m_pos += consumed;
    // A length that lies where the rest of the frame holds: the frame is read.
    if (rec.size() >= 25 && rec.size() <= 99999 && length != rec.size()) {
        rec.replace(0, 5, QByteArray::number(rec.size()).rightJustified(5, '0'));
        if (note.isEmpty())
            note = QStringLiteral("длина записи в метке неверна");
    }
    decodeIso(m_codec, rec, m_scheme, m_requested, item);
    // The damage to the frame comes first in either outcome: as a warning if the record could
    // still be read, otherwise ahead of the decoding fault.
    if (!note.isEmpty()) {
        if (item.record)
            item.warnings.prepend(note + QStringLiteral("; запись прочитана по справочнику"));
        else
            item.problem = note + QStringLiteral("; ") + item.problem;
    }
    return true;
}

bool RecordReader::nextXml(ReadItem& item)
{
    // Each <record> is cut out of the file and read on its own, inside an
    // element that carries the file's namespace declarations: broken XML or
    // bad bytes in one record are that record's fault, reported under its
    // number, and reading goes on with the next.
    QByteArray name;
    qsizetype start = -1;
    for (;;) {
        start = recordStart(m_buffer, m_pos, &name);
        if (start >= 0)
            break;
        if (!fill(m_buffer.size() - m_pos + kChunk)) {
            // The failed fill() may still have added a last part shorter than a chunk, so that is
            // searched once more.
            start = recordStart(m_buffer, m_pos, &name);
            break;
        }
    }
    if (start < 0) {
        m_consumed += m_buffer.size();
        m_buffer.clear();
        m_pos = 0;
        return false;
    }
    // Done once, at the first record, while m_pos is still 0 and the buffer therefore begins with
    // the file's own start. Without these declarations a prefixed name such as marc:record would
    // be an error once cut out of its file.
    if (!m_prologRead) {
        static const QRegularExpression ns(QStringLiteral("xmlns(:[\\w.-]+)?\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
        const QString prolog = QString::fromUtf8(m_buffer.mid(0, start));
        for (auto it = ns.globalMatch(prolog); it.hasNext();)
            m_namespaces += ' ' + it.next().captured().toUtf8();
        m_prologRead = true;
    }
    m_lines += m_buffer.mid(m_pos, start - m_pos).count('\n');
    m_pos = start;
    item.number = ++m_number;
    // For MARCXML the offset is a line number counted from 1, not a byte position.
    item.offset = m_lines + 1;

    const QByteArray endTag = "</" + name;
    qsizetype end = -1, next = -1;
    for (;;) {
        QByteArray nextName;
        for (qsizetype e = m_buffer.indexOf(endTag, m_pos); e >= 0; e = m_buffer.indexOf(endTag, e + 1)) {
            qsizetype q = e + endTag.size();
            while (q < m_buffer.size() && std::isspace(uchar(m_buffer.at(q))))
                ++q;
            // Blanks may stand before the ">", but a longer name that merely begins the same way
            // is no end tag.
            if (q < m_buffer.size() && m_buffer.at(q) == '>') {
                end = q + 1;
                break;
            }
        }
        next = recordStart(m_buffer, m_pos + 1, &nextName);
        if (end >= 0 || next >= 0)
            break;
        if (!fill(m_buffer.size() - m_pos + kChunk))
            break;
    }
    QByteArray bytes;
    QString cut;
    // An end tag lying beyond the next record's start belongs to that record, so this one is cut
    // short there and reported.
    if (end >= 0 && (next < 0 || next > end)) {
        bytes = m_buffer.mid(m_pos, end - m_pos);
    } else {
        const qsizetype stop = next >= 0 ? next : m_buffer.size();
        bytes = m_buffer.mid(m_pos, stop - m_pos);
        cut = QStringLiteral("запись MARCXML оборвана (нет %1>)").arg(QString::fromUtf8(endTag));
    }
    m_lines += bytes.count('\n');
    // Must come before repairUtf8(), which can change the size: a single bad byte becomes the
    // three bytes of U+FFFD.
    m_pos += bytes.size();
    if (!cut.isEmpty()) {
        item.problem = cut;
        return true;
    }
    const int repaired = repairUtf8(bytes);
    QXmlStreamReader xml("<shelfwise-records" + m_namespaces + ">" + bytes + "</shelfwise-records>");
    // Steps over the wrapping element to the record itself. A parse error also ends the loop, as
    // atEnd() is then true.
    while (!xml.atEnd() && !(xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("record")))
        ;
    QString error;
    std::optional<Record> r = xml.hasError() ? std::nullopt : readMarcXmlRecord(xml, &error);
    if (!r) {
        item.problem = xml.hasError() ? QStringLiteral("%1 (строка %2)").arg(xml.errorString()).arg(item.offset + xml.lineNumber() - 1)
                                      : error;
        return true;
    }
    // Looks at the record as read, before validRecord() may drop or mend fields, so the warnings
    // name the tags found in the file.
    if (repaired > 0) {
        for (const Field& f : r->fields) {
            bool bad = f.data.contains(QChar(QChar::ReplacementCharacter));
            for (const Subfield& s : f.subfields)
                bad = bad || s.value.contains(QChar(QChar::ReplacementCharacter));
            if (bad)
                item.warnings << QStringLiteral("поле %1: непереводимые байты заменены знаком «\uFFFD»").arg(f.tag);
        }
    }
    QStringList fixes;
    item.record = validRecord(*r, m_scheme, &fixes);
    item.warnings += fixes;
    return true;
}

// The device is held by reference and must outlive the writer, whose destructor may still write
// the closing tag to it.
RecordWriter::RecordWriter(QIODevice& out, Format format, Scheme scheme)
    : m_out(out)
    , m_format(format)
    , m_scheme(scheme)
{
}

RecordWriter::~RecordWriter()
{
    finish();
}

// Records given after finish() are ignored, as they would land behind the closing tag.
void RecordWriter::write(const Record& record)
{
    if (m_finished)
        return;
    if (m_format == Format::Iso2709) {
        m_out.write(m_codec.toIso2709(record, m_scheme));
        return;
    }
    if (!m_started) {
        m_out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n");
        m_started = true;
    }
    m_out.write(m_codec.toMarcXml(record, m_scheme));
}

void RecordWriter::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_format == Format::MarcXml) {
        // With no record written the opening tag is still missing; writing it here makes an empty
        // export a well-formed, empty collection.
        if (!m_started)
            m_out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n");
        m_out.write("</collection>\n");
    }
}

// Tells the format by the first non-blank byte: "<" means MARCXML, where the first record element
// is taken and `requested` plays no part. Anything else is read as one ISO 2709 record. `error`
// must not be null, `used` may be. The mending done by validRecord() is not reported to the caller
// in either case.
std::optional<Record> decodeRecord(const QByteArray& bytes, Scheme scheme, Charset requested, QString* error,
                                   Charset* used)
{
    // Blanks and line breaks around the record go, but the ISO 2709 terminator 0x1D is not white
    // space and stays.
    const QByteArray trimmed = bytes.trimmed();
    if (trimmed.startsWith('<')) {
        QXmlStreamReader xml(trimmed);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("record")) {
                if (used)
                    *used = Charset::Utf8;
                const std::optional<Record> r = readMarcXmlRecord(xml, error);
                return r ? std::optional<Record>(validRecord(*r, scheme)) : std::nullopt;
            }
        }
        *error = xml.hasError() ? xml.errorString() : QStringLiteral("в ответе нет записи MARCXML");
        return std::nullopt;
    }
    // One codec per thread is kept between calls, so threads never share its state.
    thread_local Codec codec;
    ReadItem item;
    decodeIso(codec, trimmed, scheme, requested, item);
    if (!item.record)
        *error = item.problem;
    if (used)
        *used = item.charset;
    return item.record;
}

} // namespace marc
