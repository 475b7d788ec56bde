// The record-filter expression parser on any text: a bad filter is an Error
// naming its position, never a crash; a parsed one evaluates against rows of
// any values without one either.

#include "FuzzInput.h"
#include "dbkit/Error.h"
#include "dbkit/FilterExpression.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t seed = in.byte();
    const QString text = in.text(4096);
    try {
        const dbkit::FilterExpression expression(text);
        const QStringList names = expression.fieldNames();
        for (const QString& name : names)
            FUZZ_CHECK(name == name.toUpper());
        // Rows whose values take every kind the datasets hold.
        for (int row = 0; row < 6; ++row) {
            int calls = 0;
            expression.evaluate([&](const QString& name) -> QVariant {
                FUZZ_CHECK(names.contains(name.toUpper()));
                switch ((seed + row + calls++ + int(name.size())) % 6) {
                case 0: return QVariant();
                case 1: return QVariant(int(seed) - 128 + row);
                case 2: return QVariant(double(seed) / 7.0 - row);
                case 3: return QVariant(name);
                case 4: return QVariant(QDateTime(QDate(2000 + row, 1 + seed % 12, 1), QTime(0, 0)));
                default: return QVariant(qlonglong(seed) << 40);
                }
            });
        }
    } catch (const dbkit::Error& e) {
        FUZZ_CHECK(!e.message().isEmpty());
    }
    return 0;
}
