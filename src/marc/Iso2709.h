#pragma once
// The ISO 2709 frame of a record: record length in the leader, a directory
// of 12-byte entries, fields ending in 0x1E and the record in 0x1D. Checked
// here before any decoder sees the bytes, so a damaged record is refused with
// the place of the damage instead of being read as something else.

#include <QByteArray>
#include <QString>

namespace marc::iso2709 {

inline constexpr char kFieldEnd = '\x1e';
inline constexpr char kRecordEnd = '\x1d';
inline constexpr char kSubfield = '\x1f';

// Empty when `record` (one whole record, terminator included) is well
// formed; otherwise what is wrong and, in `offset`, where in the record.
QString check(const QByteArray& record, qsizetype* offset = nullptr);

// The raw bytes of the first field `tag` (without its terminator), empty if none.
// Only for a record that passed check().
QByteArray rawField(const QByteArray& record, const char* tag);

// The bytes a charset check looks at: the data area (fields only).
QByteArray dataArea(const QByteArray& record);

} // namespace marc::iso2709
