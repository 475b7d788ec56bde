#pragma once
// A row of values packed into bytes: one tag byte per value, then its
// payload (numbers as variable-length integers, text as UTF-8). A packed
// row takes about what its text and numbers take, not a QVariant per value,
// and unpacks to exactly the values packed (types, null and empty text
// kept apart). Internal to the kit.

#include <QList>
#include <QVariant>

#include <string>

namespace dbkit::rowcodec {

// Appends `values` to `out`.
void pack(const QList<QVariant>& values, std::string& out);
// The values of the row packed at `data` (`size` bytes).
QList<QVariant> unpack(const char* data, size_t size);
// Value `column` of the packed row, or an invalid QVariant past its end.
QVariant unpackOne(const char* data, size_t size, int column);

} // namespace dbkit::rowcodec
