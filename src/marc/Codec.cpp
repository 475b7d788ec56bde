/*
 * Turns checked ISO 2709 bytes into a Record and writes a Record back as ISO 2709 or MARCXML in
 * UTF-8. Reading walks the directory by hand and passes each piece of text through one converter
 * routine; writing first loads a corrected copy of the record into a YAZ handle and then has YAZ
 * serialise it. The YAZ handles, the output buffer and the conversion scratch space are kept
 * between calls, so each use resets what it needs before starting. MARCXML input bypasses YAZ and
 * is read from a Qt stream reader.
 */
#include "marc/Codec.h"

#include <yaz/marcdisp.h>
#include <yaz/wrbuf.h>
#include <yaz/yaz-iconv.h>

#include "marc/Iso2709.h"

#include <QDate>
#include <QStringDecoder>

#include <cstring>

namespace marc {

namespace {

// The class holds its YAZ handles as void*, so that its header needs no YAZ headers; the casts
// back are kept here.
yaz_marc_t mt(void* p)
{
    return static_cast<yaz_marc_t>(p);
}

WRBUF wr(void* p)
{
    return static_cast<WRBUF>(p);
}

} // namespace

Codec::Codec()
    : m_marc(yaz_marc_create())
    , m_buffer(wrbuf_alloc())
{
}

Codec::~Codec()
{
    // The converters are opened by decode() on first need, so either may still be null.
    if (m_marc8)
        yaz_iconv_close(static_cast<yaz_iconv_t>(m_marc8));
    if (m_cp1251)
        yaz_iconv_close(static_cast<yaz_iconv_t>(m_cp1251));
    yaz_marc_iconv(mt(m_marc), nullptr);
    yaz_marc_destroy(mt(m_marc));
    wrbuf_destroy(wr(m_buffer));
}

namespace {

// Reads up to n decimal digits, stopping at the end of s: "00245" gives 245. Other characters are
// not detected, so the frame must have passed its check first.
int number(const QByteArray& s, qsizetype from, qsizetype n)
{
    int v = 0;
    for (qsizetype i = from; i < from + n && i < s.size(); ++i)
        v = v * 10 + (s.at(i) - '0');
    return v;
}

// Plain printable ASCII, the common case, needs no conversion.
bool plain(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (uchar(p[i]) >= 0x80 || uchar(p[i]) < 0x20)
            return false;
    return true;
}

const QByteArray kReplacement("\xef\xbf\xbd");

// The least number of characters MARC-8 bytes stand for: one per byte of a
// single-byte set (a combining mark is a character too), one per three bytes
// of EACC. YAZ drops what it cannot read without a word (a broken escape
// sequence, an EACC triple it does not know); fewer characters out than
// this means bytes were lost.
qsizetype marc8Characters(const char* p, qsizetype n)
{
    qsizetype count = 0, pending = 0;
    bool multibyte = false;
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = uchar(p[i]);
        if (c == 0x1b) {
            bool wide = false;
            qsizetype j = i + 1;
            while (j < n && uchar(p[j]) >= 0x20 && uchar(p[j]) <= 0x2f)
                wide = wide || p[j++] == '$';
            multibyte = j < n && wide && p[j] == '1';
            i = j;
            pending = 0;
            continue;
        }
        // In EACC a blank is still one byte and counts by itself; other bytes count in threes. ESC
        // $ 1 followed by six bytes gives 2, and an incomplete triple at the end adds nothing,
        // which keeps the result a lower bound.
        if (!multibyte || c == 0x20) {
            ++count;
            continue;
        }
        if (++pending == 3) {
            ++count;
            pending = 0;
        }
    }
    return count;
}

} // namespace

QString Codec::text(const char* p, qsizetype n, void* cd)
{
    if (plain(p, n))
        return QString::fromLatin1(p, n);
    // A null converter means UTF-8: decode() gives up earlier when another charset has none.
    // Malformed sequences come out of Qt's decoder as U+FFFD, so only the flag has to be set.
    if (!cd) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString t = decoder(QByteArrayView(p, n));
        if (decoder.hasError())
            m_bad = true;
        return t;
    }
    // What converts is converted; a byte the set does not define (or a
    // broken escape sequence) becomes U+FFFD and conversion goes on after it.
    yaz_iconv_t c = static_cast<yaz_iconv_t>(cd);
    // A first guess at the UTF-8 size, 56 bytes for 10 of input; the loops below double it when it
    // runs out.
    m_converted.resize(n * 4 + 16);
    char* in = const_cast<char*>(p);
    size_t inLeft = size_t(n);
    // Output is tracked as an offset, not a pointer, because resize() may move the storage; `out`
    // is worked out anew on each pass.
    qsizetype used = 0;
    while (inLeft > 0) {
        char* out = m_converted.data() + used;
        size_t outLeft = size_t(m_converted.size() - used);
        const size_t r = yaz_iconv(c, &in, &inLeft, &out, &outLeft);
        used = out - m_converted.data();
        if (r != size_t(-1))
            continue;
        // A full buffer is not bad input: `in` and `used` already account for what was converted,
        // so the next pass resumes there.
        if (yaz_iconv_error(c) == YAZ_ICONV_E2BIG) {
            m_converted.resize(m_converted.size() * 2);
            continue;
        }
        m_bad = true;
        ++in;
        --inLeft;
        // Room for the three bytes of the replacement mark must exist before the memcpy, since YAZ
        // may have filled the buffer to its end.
        if (m_converted.size() - used < 8)
            m_converted.resize(m_converted.size() * 2);
        memcpy(m_converted.data() + used, kReplacement.constData(), 3);
        used += 3;
    }
    // Combining marks MARC-8 holds back until their letter come out here.
    for (;;) {
        char* out = m_converted.data() + used;
        size_t outLeft = size_t(m_converted.size() - used);
        const size_t r = yaz_iconv(c, nullptr, nullptr, &out, &outLeft);
        used = out - m_converted.data();
        if (r == size_t(-1) && yaz_iconv_error(c) == YAZ_ICONV_E2BIG) {
            m_converted.resize(m_converted.size() * 2);
            continue;
        }
        break;
    }
    QString t = QString::fromUtf8(m_converted.constData(), used);
    // toUcs4() counts a character outside the BMP once, where QString's size would count two and
    // could hide a loss. The place of the loss is unknown, so the mark goes at the end.
    if (cd == m_marc8 && t.toUcs4().size() < marc8Characters(p, n)) {
        m_bad = true;
        t += QChar(QChar::ReplacementCharacter);
    }
    return t;
}

std::optional<Record> Codec::decode(const QByteArray& iso, Charset charset, QString* error, QStringList* warnings)
{
    void* cd = nullptr;
    if (charset == Charset::Marc8) {
        if (!m_marc8)
            m_marc8 = yaz_iconv_open("utf-8", "marc8");
        cd = m_marc8;
    } else if (charset == Charset::Cp1251) {
        if (!m_cp1251)
            m_cp1251 = yaz_iconv_open("utf-8", "cp1251");
        cd = m_cp1251;
    }
    // Auto has no converter either and ends here, so the caller must have settled on a charset.
    if (charset != Charset::Utf8 && !cd) {
        *error = QStringLiteral("YAZ не знает кодировку %1").arg(charsetName(charset));
        return std::nullopt;
    }
    // The frame was checked (iso2709::check): the directory is read as it stands.
    Record r;
    r.leader = QString::fromLatin1(iso.left(24));
    const int base = number(iso, 12, 5);
    // The byte before the base address is the directory's own terminator. With base 61 the entries
    // start at 24, 36 and 48, and the terminator stands at 60.
    for (qsizetype e = 24; e + 12 <= base - 1; e += 12) {
        const QString tag = QString::fromLatin1(iso.constData() + e, 3);
        const int length = number(iso, e + 3, 4);
        const int start = number(iso, e + 7, 5);
        const char* data = iso.constData() + base + start;
        const qsizetype size = length - 1;  // without the field terminator
        // The handle is shared by all fields and records, and it remembers the sets an escape
        // sequence switched in; without the reset one field's escape would garble the next.
        if (cd)
            yaz_iconv(static_cast<yaz_iconv_t>(cd), nullptr, nullptr, nullptr, nullptr);  // a field starts afresh
        // text() sets this flag but does not clear it, so clearing it once per field gathers all
        // its subfields into a single warning.
        m_bad = false;
        if (tag < QLatin1String("010") && tag.at(0) == QLatin1Char('0')) {
            r.addControl(tag, text(data, size, cd));
        } else {
            // The indicators are what stands before the first subfield, however
            // many leader/10 promises: damaged sources lie about it.
            qsizetype first = 0;
            while (first < size && data[first] != iso2709::kSubfield)
                ++first;
            Field& f = r.addData(tag, first > 0 ? QChar::fromLatin1(data[0]) : QLatin1Char(' '),
                                 first > 1 ? QChar::fromLatin1(data[1]) : QLatin1Char(' '));
            qsizetype i = first;
            while (i < size) {
                qsizetype j = i + 1;
                while (j < size && data[j] != iso2709::kSubfield)
                    ++j;
                // For 1F a X Y the code is at i + 1 and the text is the j - i - 2 = 2 bytes after
                // it. A delimiter with nothing behind it has no code and is dropped; a code
                // without text is kept as an empty subfield.
                if (j > i + 1)
                    f.subfields << Subfield{QChar::fromLatin1(data[i + 1]), text(data + i + 2, j - i - 2, cd)};
                i = j;
            }
        }
        if (m_bad && warnings)
            *warnings << QStringLiteral("поле %1: непереводимые байты заменены знаком «\uFFFD»").arg(tag);
    }
    return r;
}

// Fills the YAZ handle for the two writers. Works on a copy, so the caller's record keeps its own
// leader and charset mark.
void Codec::load(const Record& record, Scheme scheme)
{
    Record r = validRecord(record, scheme);
    markUtf8(r, scheme);
    yaz_marc_t m = mt(m_marc);
    // Without the reset, the fields of the record written before would still be in the handle.
    yaz_marc_reset(m);
    yaz_marc_iconv(m, nullptr);
    // YAZ reads 24 leader bytes whatever the string's length, so a shorter leader is padded and a
    // longer one cut.
    QByteArray leader = r.leader.toLatin1().leftJustified(24, ' ', true);
    int indicatorLength = 0, identifierLength = 0, base = 0, entry = 0, starting = 0, implementation = 0;
    yaz_marc_set_leader(m, leader.constData(), &indicatorLength, &identifierLength, &base, &entry, &starting,
                        &implementation);
    for (const Field& f : r.fields) {
        const QByteArray tag = f.tag.toLatin1();
        if (f.isControl()) {
            const QByteArray data = f.data.toUtf8();
            yaz_marc_add_controlfield(m, tag.constData(), data.constData(), size_t(data.size()));
            continue;
        }
        const QByteArray indicators = QString(f.ind1).append(f.ind2).toLatin1();
        yaz_marc_add_datafield(m, tag.constData(), indicators.constData(), size_t(indicators.size()));
        for (const Subfield& s : f.subfields) {
            // YAZ expects the code and the value as one run of bytes: code a with "Title" goes in
            // as "aTitle".
            const QByteArray data = QString(s.code).append(s.value).toUtf8();
            yaz_marc_add_subfield(m, data.constData(), size_t(data.size()));
        }
    }
}

QByteArray Codec::toIso2709(const Record& record, Scheme scheme)
{
    load(record, scheme);
    WRBUF out = wr(m_buffer);
    // The buffer still holds the previous output. The result is returned as a copy, so later calls
    // do not change it.
    wrbuf_rewind(out);
    yaz_marc_write_iso2709(mt(m_marc), out);
    return QByteArray(wrbuf_buf(out), qsizetype(wrbuf_len(out)));
}

QByteArray Codec::toMarcXml(const Record& record, Scheme scheme)
{
    load(record, scheme);
    WRBUF out = wr(m_buffer);
    wrbuf_rewind(out);
    yaz_marc_write_marcxml(mt(m_marc), out);
    return QByteArray(wrbuf_buf(out), qsizetype(wrbuf_len(out)));
}

std::optional<Record> readMarcXmlRecord(QXmlStreamReader& xml, QString* error)
{
    Record r;
    Field* field = nullptr;
    // Elements other than the four known names are passed over. An XML error, including a child
    // element inside a text element, makes atEnd() true, so the loop ends and the failure is
    // reported below it.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("record"))
            return r;
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        const QXmlStreamAttributes a = xml.attributes();
        if (name == QLatin1String("leader")) {
            r.leader = xml.readElementText();
        } else if (name == QLatin1String("controlfield")) {
            const QString tag = a.value(QLatin1String("tag")).toString();
            // A subfield after a control field must be refused, not added to the data field before
            // it.
            field = nullptr;
            r.addControl(tag, xml.readElementText());
        } else if (name == QLatin1String("datafield")) {
            const QString i1 = a.value(QLatin1String("ind1")).toString();
            const QString i2 = a.value(QLatin1String("ind2")).toString();
            field = &r.addData(a.value(QLatin1String("tag")).toString(), i1.isEmpty() ? QLatin1Char(' ') : i1.at(0),
                               i2.isEmpty() ? QLatin1Char(' ') : i2.at(0));
        } else if (name == QLatin1String("subfield")) {
            const QString code = a.value(QLatin1String("code")).toString();
            const QString value = xml.readElementText();
            if (!field || code.isEmpty()) {
                *error = QStringLiteral("подполе вне поля или без кода (строка %1)").arg(xml.lineNumber());
                return std::nullopt;
            }
            field->subfields << Subfield{code.at(0), value};
        }
    }
    *error = xml.hasError() ? xml.errorString() : QStringLiteral("запись MARCXML оборвана");
    return std::nullopt;
}

void markUtf8(Record& record, Scheme scheme)
{
    if (scheme == Scheme::Marc21) {
        // Padding makes sure that position 9 exists even when the leader is empty.
        QString leader = record.leader.leftJustified(24, QLatin1Char(' '), true);
        leader[9] = QLatin1Char('a');
        record.leader = leader;
        return;
    }
    for (Field& f : record.fields) {
        if (f.tag != QLatin1String("100"))
            continue;
        for (Subfield& s : f.subfields)
            if (s.code == QLatin1Char('a')) {
                QString v = s.value.leftJustified(36, QLatin1Char(' '));
                // Four characters replace four, so the later positions stay put: "0189" at 26-29
                // becomes "50  ".
                v.replace(26, 4, QStringLiteral("50  "));
                s.value = v;
                return;
            }
    }
    // A record without its general processing data says nothing of its
    // charset: it gets the field, with today's date and UTF-8.
    qsizetype at = 0;
    // The new field goes before the first tag not below "100", which keeps tags in order.
    while (at < record.fields.size() && record.fields[at].tag < QLatin1String("100"))
        ++at;
    Field general;
    general.tag = QStringLiteral("100");
    // The date takes 8 characters and the literal 28, 36 in all; "50" is at 18 in the literal and
    // so lands on position 26, where the charset is declared.
    general.subfields << Subfield{QLatin1Char('a'), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                                        QStringLiteral("u        u  y0rusy50      ca")};
    record.fields.insert(at, general);
}

} // namespace marc
