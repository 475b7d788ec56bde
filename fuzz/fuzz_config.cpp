// The configuration reader on any bytes: shelfwise.ini is a file anybody
// may have edited. Whatever it holds, reading never fails and what was read
// is written back and read again unchanged.

#include "FuzzInput.h"
#include "data/ConfigFile.h"
#include "dbkit/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

QString scratch()
{
    // Memory-backed when there is one: a million runs write a million files.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm/shelfwise-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/shelfwise-fuzz-XXXXXX"));
    return dir.filePath(QStringLiteral("shelfwise.ini"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = scratch();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::abort();
    }
    const std::optional<QStringList> lines = data::readConfigLines(path);
    FUZZ_CHECK(lines.has_value());
    // Decoding is total and encoding gives back a byte per character.
    const QString text = data::decodeWin1251(bytes);
    FUZZ_CHECK(text.size() == bytes.size());
    FUZZ_CHECK(data::encodeWin1251(text).size() == text.size());
    bool plain = true;
    for (const QString& line : *lines)
        plain = plain && !line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n'))
            && data::fitsWin1251(line);
    try {
        data::writeConfigLines(path, *lines);
        FUZZ_CHECK(plain || !lines->isEmpty());
        const std::optional<QStringList> again = data::readConfigLines(path);
        FUZZ_CHECK(again.has_value());
        if (plain)
            FUZZ_CHECK(*again == *lines);
    } catch (const dbkit::Error&) {
        // Refused lines are the ones the code page cannot hold.
        FUZZ_CHECK(!plain);
    }
    return 0;
}
