/*
 * Streams records in and out of a device as ISO 2709 or MARCXML, and decodes a single record held
 * in bytes. The ISO reader buffers the input, cuts out one record at a time and passes it through
 * a structure check, a charset choice and the codec; the XML reader moves from one record element
 * to the next. A damaged record is returned as an item with its problem filled in, so reading can
 * go on after it. The writer must be finished, by call or by destruction, for its XML to be
 * closed.
 */
#include "marc/RecordFile.h"

#include "marc/Iso2709.h"

namespace marc {

QString formatName(Format format)
{
    return format == Format::Iso2709 ? QStringLiteral("iso2709") : QStringLiteral("marcxml");
}

// Case and outer blanks do not matter, so " MRC " gives Iso2709. An unknown name gives nullopt
// rather than a default format.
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

// MARC 21 declares its coding in one leader byte, while UNIMARC keeps it inside 100 $a. There the
// 2 skips the delimiter and the subfield code: with the delimiter at index 2 the slice starts at
// 30. A field that is too short gives an empty or shorter result, since mid() stops at the end.
QByteArray declaredCharset(const QByteArray& record, Scheme scheme)
{
    if (scheme == Scheme::Marc21)
        return record.mid(9, 1);
    const QByteArray field = iso2709::rawField(record, "100");
    const qsizetype a = field.indexOf("\x1f" "a");
    return a < 0 ? QByteArray() : field.mid(a + 2 + 26, 8);
}

// Checks, chooses the charset and decodes one framed ISO 2709 record.
void decodeIso(Codec& codec, const QByteArray& rec, Scheme scheme, Charset requested, ReadItem& item)
{
    qsizetype at = 0;
    if (const QString fault = iso2709::check(rec, &at); !fault.isEmpty()) {
        item.problem = fault;
        // The fault position counts from the start of the record; adding it makes the offset point
        // at the fault itself, so a record at 5000 with a fault at 24 reports 5024.
        item.offset += at;
        return;
    }
    const CharsetChoice choice = chooseCharset(iso2709::dataArea(rec), scheme, declaredCharset(rec, scheme), requested);
    if (!choice.error.isEmpty()) {
        item.problem = choice.error;
        return;
    }
    item.charset = choice.charset;
    // Kept before decoding, so the caller still has the original bytes when the codec fails.
    item.raw = rec;
    QString error;
    item.record = codec.decode(rec, choice.charset, &error);
    if (!item.record)
        item.problem = error;
}

} // namespace

RecordReader::RecordReader(QIODevice& in, Format format, Scheme scheme, Charset requested)
    : m_in(in)
    , m_format(format)
    , m_scheme(scheme)
    , m_requested(requested)
{
    if (format == Format::MarcXml)
        m_xml = std::make_unique<QXmlStreamReader>(&in);
}

RecordReader::~RecordReader() = default;

// For ISO 2709 this is the parsing position, not how far the device has been read ahead. For XML
// it is the device position, which can run ahead of the parser.
qint64 RecordReader::position() const
{
    return m_format == Format::Iso2709 ? m_consumed + m_pos : m_in.pos();
}

// The item is reset first so nothing from the previous record remains. True means an item was
// produced, even a damaged one, so callers must look at its problem; false means the input is
// over.
bool RecordReader::next(ReadItem& item)
{
    item = ReadItem();
    return m_format == Format::Iso2709 ? nextIso(item) : nextXml(item);
}

// Makes at least n unread bytes available from m_pos on. On false, the bytes that did arrive stay
// in the buffer.
bool RecordReader::fill(qsizetype n)
{
    while (m_buffer.size() - m_pos < n) {
        // Dropping the used front only after more than a chunk avoids shifting the buffer for
        // every record. The sum m_consumed + m_pos stays the same, so reported offsets hold.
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
    item.number = ++m_number;
    item.offset = m_consumed + m_pos;

    auto takeRest = [&](const QString& why) {
        fill(kChunk * 64);  // whatever is left of a damaged tail
        // With everything consumed, the next call finds no more bytes and ends the reading.
        m_pos = m_buffer.size();
        item.problem = why;
        return true;
    };

    int length = 0;
    bool numeric = fill(5);
    if (numeric) {
        for (int i = 0; i < 5; ++i) {
            const char c = m_buffer.at(m_pos + i);
            numeric = numeric && c >= '0' && c <= '9';
            length = length * 10 + (c - '0');
        }
    }
    // 25 is the least possible length: a 24-byte leader and the record terminator.
    if (numeric && length >= 25) {
        if (!fill(length)) {
            return takeRest(QStringLiteral("запись оборвана: в метке длина %1, до конца файла %2 байт")
                                .arg(length)
                                .arg(m_buffer.size() - m_pos));
        }
        // The stated length is believed only if a terminator stands at its last byte: "00714"
        // needs one at index 713 from m_pos. Otherwise the search below finds the real end.
        if (m_buffer.at(m_pos + length - 1) == iso2709::kRecordEnd) {
            const QByteArray rec = m_buffer.mid(m_pos, length);
            m_pos += length;
            decodeIso(m_codec, rec, m_scheme, m_requested, item);
            return true;
        }
    }
    // The leader's length is wrong: the record ends at the next terminator.
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = m_buffer.indexOf(iso2709::kRecordEnd, m_pos + from);
        if (end >= 0) {
            const QByteArray rec = m_buffer.mid(m_pos, end + 1 - m_pos);
            m_pos = end + 1;
            qsizetype at = 0;
            const QString fault = iso2709::check(rec, &at);
            // Even if the structure check finds nothing, the item carries a problem and is not
            // decoded, because its stated length was wrong.
            item.problem = fault.isEmpty() ? QStringLiteral("длина записи в метке неверна") : fault;
            item.offset += at;
            return true;
        }
        // Bytes already searched are skipped on the next round. The distance is counted from
        // m_pos, so it stays right when fill() drops the front of the buffer.
        from = m_buffer.size() - m_pos;
        if (!fill(from + kChunk))
            return takeRest(QStringLiteral("запись оборвана: нет конца записи до конца файла"));
    }
}

bool RecordReader::nextXml(ReadItem& item)
{
    QXmlStreamReader& xml = *m_xml;
    // After a parser error atEnd() stays true and hasError() stays set, so without this test the
    // same error would be returned on every call.
    if (!m_fatal.isEmpty())
        return false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("record"))
            continue;
        item.number = ++m_number;
        // Here the offset is a line number, not a byte position as in ISO 2709.
        item.offset = xml.lineNumber();
        QString error;
        item.record = readMarcXmlRecord(xml, &error);
        if (!item.record) {
            item.problem = error;
            if (xml.hasError())
                m_fatal = error;
        }
        return true;
    }
    if (xml.hasError()) {
        item.number = ++m_number;
        item.offset = xml.lineNumber();
        item.problem = m_fatal = xml.errorString();
        return true;
    }
    return false;
}

RecordWriter::RecordWriter(QIODevice& out, Format format, Scheme scheme)
    : m_out(out)
    , m_format(format)
    , m_scheme(scheme)
{
}

// Closes the collection if the caller did not, so the device must outlive the writer.
RecordWriter::~RecordWriter()
{
    finish();
}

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
        // With no record written the opening is still missing; adding it here makes an empty
        // export a well-formed, empty collection.
        if (!m_started)
            m_out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n");
        m_out.write("</collection>\n");
    }
}

// Tells the two forms apart by the first non-blank byte: "<" means XML, from which only the first
// record element is read. The error pointer is written unchecked and must be valid; used may be
// null.
std::optional<Record> decodeRecord(const QByteArray& bytes, Scheme scheme, Charset requested, QString* error,
                                   Charset* used)
{
    const QByteArray trimmed = bytes.trimmed();
    if (trimmed.startsWith('<')) {
        QXmlStreamReader xml(trimmed);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("record")) {
                if (used)
                    *used = Charset::Utf8;
                return readMarcXmlRecord(xml, error);
            }
        }
        *error = xml.hasError() ? xml.errorString() : QStringLiteral("в ответе нет записи MARCXML");
        return std::nullopt;
    }
    // One codec per thread is kept between calls, so threads do not share its state.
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
