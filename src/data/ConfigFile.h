#pragma once
// The configuration file "shelfwise.ini": plain text lines in Windows-1251,
// read with CR LF or LF line ends, written with CR LF. Line 1 is the database
// name exactly as the connection takes it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace data {

QString decodeWin1251(const QByteArray& bytes);
// True when every character of `text` exists in Windows-1251.
bool fitsWin1251(const QString& text);
// Characters the code page lacks become '?'.
QByteArray encodeWin1251(const QString& text);

// The file's lines, untrimmed; nullopt when it cannot be read.
std::optional<QStringList> readConfigLines(const QString& path);
// Replaces the file with `lines`, each ended by CR LF. Throws dbkit::Error,
// also for a line the code page cannot hold; the file is then unchanged.
void writeConfigLines(const QString& path, const QStringList& lines);

} // namespace data
