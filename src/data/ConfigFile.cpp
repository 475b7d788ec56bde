/*
 * Converts text to and from Windows-1251 through one 128-entry table and moves the configuration
 * lines between disk and memory. Bytes under 0x80 are ASCII and bypass the table in both
 * directions. Reading decodes the whole file, then splits it; writing passes each line through
 * fitsWin1251 before encodeWin1251, so the '?' fallback is not reached from there. Failed reads
 * give nullopt, failed writes throw dbkit::Error.
 */
#include "data/ConfigFile.h"
#include "dbkit/Error.h"

#include <QFile>
#include <QSaveFile>

namespace data {
namespace {

// Windows-1251, bytes 0x80..0xFF. Kept here so the file reads the same on
// every workstation, whatever codecs the Qt build carries.
constexpr char16_t kUpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

} // namespace

QString decodeWin1251(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative; unsigned, byte 0xC0 gives index
        // 64, which holds 0x0410.
        const auto b = static_cast<unsigned char>(c);
        text += b < 0x80 ? QChar(b) : QChar(kUpperHalf[b - 0x80]);
    }
    return text;
}

bool fitsWin1251(const QString& text)
{
    // Goes by UTF-16 units: a character outside the basic plane comes as two surrogates, neither
    // in the table, so the text does not fit.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80)
            continue;
        bool found = false;
        for (int i = 0; i < 128 && !found; ++i)
            found = kUpperHalf[i] == u && u != 0xFFFD;
        if (!found)
            return false;
    }
    return true;
}

QByteArray encodeWin1251(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            bytes += char(u);
            continue;
        }
        char out = '?';
        for (int i = 0; i < 128; ++i) {
            // 0xFFFD fills the slot of byte 0x98, which has no character; without this test a
            // replacement character in the text would be stored as that byte.
            if (kUpperHalf[i] == u && u != 0xFFFD) {
                out = char(0x80 + i);
                break;
            }
        }
        bytes += out;
    }
    return bytes;
}

std::optional<QStringList> readConfigLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = decodeWin1251(file.readAll());
    // readAll() cannot report a failure itself, so a read broken off midway shows only here.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // "a\r\nb\r\n" splits into "a\r", "b\r" and ""; the steps below leave "a" and "b".
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A final line end does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty() && text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    // Splitting an empty text gives one empty string, so an empty file would otherwise count as
    // one line.
    if (text.isEmpty())
        lines.clear();
    return lines;
}

void writeConfigLines(const QString& path, const QStringList& lines)
{
    // All lines are encoded before the file is opened, so a refused line leaves the old file as it
    // was.
    QByteArray bytes;
    for (const QString& line : lines) {
        // A character the code page lacks would be stored as '?' and the
        // path would name another file: refuse rather than save it wrong.
        if (!fitsWin1251(line))
            throw dbkit::Error(QStringLiteral("Путь \"%1\" содержит символы, которые нельзя записать в %2")
                                   .arg(line, QStringLiteral("shelfwise.ini")));
        bytes += encodeWin1251(line) + "\r\n";
    }
    // Written whole or not at all: a half-written file would lose the path.
    QSaveFile file(path);
    // The order counts: commit() runs only after a full write, and without it QSaveFile drops its
    // temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw dbkit::Error(QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
}

} // namespace data
