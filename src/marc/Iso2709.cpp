/*
 * Verifies the frame of an ISO 2709 record and hands out raw pieces of it. check() goes from the
 * leader to the directory to each field, and every test makes the next one's reads stay inside the
 * record, so their order matters. rawField() and dataArea() do not repeat these tests.
 */
#include "marc/Iso2709.h"

namespace marc::iso2709 {

namespace {

bool digits(const QByteArray& s, qsizetype from, qsizetype n, int* value)
{
    // On failure *value is left as it was.
    if (from + n > s.size())
        return false;
    int v = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        const char c = s.at(i);
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

} // namespace

QString check(const QByteArray& r, qsizetype* offset)
{
    auto fail = [&](qsizetype at, const QString& what) {
        if (offset)
            *offset = at;
        return what;
    };
    int length = 0, base = 0;
    if (r.size() < 25)
        return fail(0, QStringLiteral("запись короче метки"));
    if (!digits(r, 0, 5, &length))
        return fail(0, QStringLiteral("длина записи в метке не число"));
    if (length != r.size())
        return fail(0, QStringLiteral("длина записи в метке %1, а запись длиной %2").arg(length).arg(r.size()));
    if (r.back() != kRecordEnd)
        return fail(r.size() - 1, QStringLiteral("нет конца записи"));
    if (!digits(r, 12, 5, &base) || base < 25 || base > r.size())
        return fail(12, QStringLiteral("неверный адрес данных в метке"));
    // The directory starts at 24 and ends with a terminator at base - 1. Two entries give base 49,
    // and (49 - 1 - 24) % 12 is 0.
    if (r.at(base - 1) != kFieldEnd || (base - 1 - 24) % 12 != 0)
        return fail(base - 1, QStringLiteral("справочник записи повреждён"));
    const qsizetype dataSize = r.size() - 1 - base;
    for (qsizetype e = 24; e < base - 1; e += 12) {
        int len = 0, start = 0;
        if (!digits(r, e + 3, 4, &len) || !digits(r, e + 7, 5, &start))
            return fail(e, QStringLiteral("элемент справочника %1 повреждён").arg(QString::fromLatin1(r.mid(e, 3))));
        // The length counts the field's terminator, so even an empty field has 1. dataSize leaves
        // out the record terminator, which no field may cover.
        if (len < 1 || start + len > dataSize)
            return fail(e, QStringLiteral("поле %1 выходит за конец записи").arg(QString::fromLatin1(r.mid(e, 3))));
        if (r.at(base + start + len - 1) != kFieldEnd)
            return fail(base + start, QStringLiteral("поле %1 не завершено").arg(QString::fromLatin1(r.mid(e, 3))));
    }
    return {};
}

QByteArray rawField(const QByteArray& r, const char* tag)
{
    int base = 0;
    if (!digits(r, 12, 5, &base))
        return {};
    for (qsizetype e = 24; e + 12 <= base - 1; e += 12) {
        if (qstrncmp(r.constData() + e, tag, 3) != 0)
            continue;
        int len = 0, start = 0;
        if (digits(r, e + 3, 4, &len) && digits(r, e + 7, 5, &start))
            return r.mid(base + start, len - 1);
    }
    return {};
}

QByteArray dataArea(const QByteArray& r)
{
    int base = 0;
    // Leaves out leader and directory, but the field and record terminators stay in; they are
    // ASCII and do not affect the charset tests.
    return digits(r, 12, 5, &base) ? r.mid(base) : QByteArray();
}

} // namespace marc::iso2709
