/*
 * Settles how a record's bytes are to be read and refuses the record when the bytes contradict the
 * answer. chooseCharset() takes the caller's charset first, then the one declared in the scheme's
 * own way, then UTF-8 if the bytes allow it. The result is checked against two byte tests, UTF-8
 * validity and bytes MARC-8 leaves undefined. A refusal comes back as text in
 * CharsetChoice::error, while charset still holds some value, so error has to be looked at first.
 */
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

bool looksLikeUtf8(const QByteArray& data)
{
    bool beyondAscii = false;
    for (char c : data)
        if (uchar(c) >= 0x80) {
            beyondAscii = true;
            break;
        }
    // Pure ASCII is valid UTF-8 but proves nothing, so it gives false; otherwise a plain English
    // record marked MARC-8 would be refused.
    return beyondAscii && isValidUtf8(data);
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

QString hint(Charset likely)
{
    return QStringLiteral("; если это %1, укажите кодировку %1").arg(charsetName(likely));
}

} // namespace

CharsetChoice chooseCharset(const QByteArray& data, Scheme scheme, const QByteArray& declared, Charset requested)
{
    CharsetChoice choice;
    const bool utf8Valid = isValidUtf8(data);
    const bool utf8Like = utf8Valid && looksLikeUtf8(data);
    if (requested != Charset::Auto) {
        choice.charset = requested;
    } else if (const std::optional<Charset> d = fromDeclaration(scheme, declared)) {
        choice.charset = *d;
    } else if (utf8Valid) {
        // Nothing declared (or a set we do not read): plain ASCII and UTF-8
        // read the same, anything else needs to be named.
        choice.charset = Charset::Utf8;
    } else {
        choice.error = QStringLiteral("кодировка записи не объявлена (%1), а байты не UTF-8; укажите кодировку")
                           .arg(declared.trimmed().isEmpty() ? QStringLiteral("нет")
                                                             : QString::fromLatin1(declared));
        return choice;
    }

    // Runs for a requested charset as well as a declared one. Windows-1251 gives nearly every byte
    // a meaning, so only text that reads as UTF-8 speaks against it.
    switch (choice.charset) {
    case Charset::Utf8:
        if (!utf8Valid)
            choice.error = QStringLiteral("байты записи не UTF-8") + hint(Charset::Cp1251);
        break;
    case Charset::Marc8:
        if (utf8Like)
            choice.error = QStringLiteral("запись помечена как MARC-8, но её байты в UTF-8") + hint(Charset::Utf8);
        else if (hasNonMarc8Bytes(data))
            choice.error = QStringLiteral("в записи байты, которых нет в MARC-8") + hint(Charset::Cp1251);
        break;
    case Charset::Cp1251:
        if (utf8Like)
            choice.error = QStringLiteral("запись в UTF-8, а не в cp1251") + hint(Charset::Utf8);
        break;
    case Charset::Auto:
        break;
    }
    return choice;
}

} // namespace marc
