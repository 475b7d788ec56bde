#include "marc/Charset.h"

#include <QStringDecoder>

namespace marc {

QString charsetName(Charset charset)
{
    switch (charset) {
    case Charset::Auto: return QStringLiteral("auto");
    case Charset::Utf8: return QStringLiteral("utf-8");
    case Charset::Marc8: return QStringLiteral("marc-8");
    case Charset::Cp1251: return QStringLiteral("cp1251");
    }
    return {};
}

std::optional<Charset> charsetFromName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("utf-8") || n == QLatin1String("utf8"))
        return Charset::Utf8;
    if (n == QLatin1String("marc-8") || n == QLatin1String("marc8"))
        return Charset::Marc8;
    if (n == QLatin1String("cp1251") || n == QLatin1String("windows-1251"))
        return Charset::Cp1251;
    if (n == QLatin1String("auto"))
        return Charset::Auto;
    return std::nullopt;
}

bool isValidUtf8(const QByteArray& data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decoder(data) is lazy: the bytes are converted when the result becomes a QString, so
    // hasError() means something only after this line. Stateless makes a sequence cut off at the
    // end an error as well.
    const QString text = decoder(data);
    return !decoder.hasError();
}

Utf8Evidence utf8Evidence(const QByteArray& data)
{
    Utf8Evidence e;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = uchar(data.at(i));
        if (c < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        uint min = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            min = 0x10000;
        }
        uint cp = follow == 1 ? c & 0x1F : follow == 2 ? c & 0x0F : c & 0x07;
        int k = 0;
        while (follow > 0 && k < follow && i + 1 + k < n && (uchar(data.at(i + 1 + k)) & 0xC0) == 0x80) {
            cp = (cp << 6) | (uchar(data.at(i + 1 + k)) & 0x3F);
            ++k;
        }
        if (follow > 0 && k == follow && cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
            ++e.sequences;
            i += 1 + follow;
        } else {
            ++e.invalid;
            ++i;
        }
    }
    return e;
}

bool looksLikeUtf8(const QByteArray& data)
{
    const Utf8Evidence e = utf8Evidence(data);
    return e.sequences > 0 && e.invalid == 0;
}

bool mostlyUtf8(const QByteArray& data)
{
    const Utf8Evidence e = utf8Evidence(data);
    return e.sequences > 0 && e.sequences > e.invalid;
}

bool hasNonMarc8Bytes(const QByteArray& data)
{
    if (data.contains('\x1b'))
        return false;  // other scripts switched in: the decoder judges
    for (char ch : data) {
        const uchar c = uchar(ch);
        // Windows-1251 has the capitals Й to Я at 0xC9-0xDF and я at 0xFF, so a single К (0xCA)
        // exposes such text under a MARC-8 mark.
        if ((c >= 0x80 && c <= 0x87) || (c >= 0x8A && c <= 0x8C) || (c >= 0x8F && c <= 0xA0) || c == 0xAF ||
            c == 0xBB || c == 0xBE || c == 0xBF || (c >= 0xC9 && c <= 0xDF) || c == 0xFF)
            return true;
    }
    return false;
}

bool fitsCp1251(const QByteArray& data)
{
    // 0x98 is the one byte Windows-1251 leaves undefined; control bytes other
    // than the record's own marks mean the set is something else.
    bool high = false;
    for (char ch : data) {
        const uchar c = uchar(ch);
        if (c == 0x98 || (c < 0x20 && c != 0x1e && c != 0x1f && c != 0x1d))
            return false;
        high = high || c >= 0x80;
    }
    return high;
}

namespace {

std::optional<Charset> fromDeclaration(Scheme scheme, const QByteArray& declared)
{
    if (scheme == Scheme::Marc21) {
        if (declared == "a")
            return Charset::Utf8;
        if (declared == " ")
            return Charset::Marc8;
        return std::nullopt;
    }
    // Two-character codes: G0 and G1 sets (26-29), then additional sets
    // (30-33). RUSMARC records in Windows-1251 say "0189": basic Latin as G0,
    // code 89 (Windows-1251) as G1.
    if (declared.left(2) == "50")
        return Charset::Utf8;
    // Codes stand at even offsets: "0189" gives "01", then "89" at i = 2. Steps of one could match
    // the halves of two neighbouring codes.
    for (qsizetype i = 0; i + 2 <= declared.size(); i += 2)
        if (declared.mid(i, 2) == "89")
            return Charset::Cp1251;
    return std::nullopt;
}

// Advice on what the bytes might be, only for a set they fit.
QString hint(const QByteArray& data, Charset exclude)
{
    Charset likely = Charset::Auto;
    if (exclude != Charset::Utf8 && mostlyUtf8(data))
        likely = Charset::Utf8;
    else if (exclude != Charset::Cp1251 && fitsCp1251(data))
        likely = Charset::Cp1251;
    else if (exclude != Charset::Marc8 && !hasNonMarc8Bytes(data))
        likely = Charset::Marc8;
    if (likely == Charset::Auto)
        return {};
    return QStringLiteral("; если это %1, укажите кодировку %1").arg(charsetName(likely));
}

// leader/09 that is neither "a" nor blank, or no declaration at all: the
// bytes decide. Escape sequences are MARC-8's, and so are other high bytes
// of a MARC 21 record when they fit it; in UNIMARC a single-byte set is
// named by the user.
std::optional<Charset> fromBytes(const QByteArray& data, Scheme scheme)
{
    if (data.contains('\x1b') && !hasNonMarc8Bytes(data))
        return Charset::Marc8;
    if (mostlyUtf8(data) || isValidUtf8(data))
        return Charset::Utf8;
    if (scheme == Scheme::Marc21 && !hasNonMarc8Bytes(data))
        return Charset::Marc8;
    return std::nullopt;
}

} // namespace

CharsetChoice chooseCharset(const QByteArray& data, Scheme scheme, const QByteArray& declared, Charset requested)
{
    CharsetChoice choice;
    if (requested != Charset::Auto) {
        choice.charset = requested;
    } else if (const std::optional<Charset> d = fromDeclaration(scheme, declared)) {
        choice.charset = *d;
    } else if (const std::optional<Charset> b = fromBytes(data, scheme)) {
        choice.charset = *b;
    } else {
        choice.error = QStringLiteral("кодировка записи не объявлена (%1), а байты не UTF-8%2")
                           .arg(declared.trimmed().isEmpty() ? QStringLiteral("нет") : QString::fromLatin1(declared),
                                hint(data, Charset::Utf8).isEmpty() ? QStringLiteral("; укажите кодировку")
                                                                   : hint(data, Charset::Utf8));
        return choice;
    }

    switch (choice.charset) {
    case Charset::Utf8:
        // A few stray bytes in a record that is UTF-8 otherwise are marked
        // where they stand; a record of another set is refused.
        if (!isValidUtf8(data)) {
            const Utf8Evidence e = utf8Evidence(data);
            if (e.invalid > e.sequences && e.invalid > 2)
                choice.error = QStringLiteral("байты записи не UTF-8") + hint(data, Charset::Utf8);
        }
        break;
    case Charset::Marc8:
        if (mostlyUtf8(data))
            choice.error = QStringLiteral("запись помечена как MARC-8, но её байты в UTF-8") + hint(data, Charset::Marc8);
        else if (hasNonMarc8Bytes(data))
            choice.error = QStringLiteral("в записи байты, которых нет в MARC-8") + hint(data, Charset::Marc8);
        break;
    case Charset::Cp1251:
        if (mostlyUtf8(data))
            choice.error = QStringLiteral("запись в UTF-8, а не в cp1251") + hint(data, Charset::Cp1251);
        break;
    case Charset::Auto:
        break;
    }
    return choice;
}

} // namespace marc
