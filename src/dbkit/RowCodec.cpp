/*
 * Turns a row of QVariants into a compact run of bytes and back. Each value is one tag byte
 * followed by whatever that tag needs, with no column count or offsets, so a column is reached by
 * stepping over those before it. packOne() writes the form that unpackNext() reads and skipNext()
 * steps over; the three have to agree on the length of every tag, or all later columns of the row
 * are misread. Types and null states are kept apart, which also lets the bytes serve as a
 * comparable key.
 */
#include "dbkit/RowCodec.h"

#include "dbkit/BlobRef.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QTime>

#include <cstring>

namespace dbkit::rowcodec {
namespace {

enum Tag : unsigned char {
    kInvalid = 0,
    kInt,          // zigzag varint
    kLongLong,     // zigzag varint
    kDouble,       // 8 bytes
    kFalse,
    kTrue,
    kString,       // varint length, UTF-8
    kNullString,   // a QString that is null
    kBytes,        // varint length, bytes
    kNullBytes,
    kDate,         // varint julian day
    kTime,         // varint msecs since midnight
    kLocalDateTime,  // julian day, msecs
    kStreamed,     // varint length, the QVariant as QDataStream writes it
    kBlobRef,      // 8 bytes of blob id, varint attachment
};

// Seven bits a byte, lowest first, with the high bit set while more follow. 300 becomes AC 02: its
// low seven bits are 2C, marked with 80, and 300 >> 7 leaves 2.
void putVarint(std::string& out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

quint64 getVarint(const char*& p, const char* end)
{
    quint64 v = 0;
    int shift = 0;
    // Stops at the end of the data or after ten bytes, enough for 64 bits, so a shift never
    // reaches the width of the type. A number cut short gives the bits read so far.
    while (p < end && shift < 64) {
        const unsigned char b = static_cast<unsigned char>(*p++);
        v |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            break;
        shift += 7;
    }
    return v;
}

// Folds the sign into the lowest bit so that small negative numbers stay short too: 0, -1, 1, -2
// become 0, 1, 2, 3. Without it, -1 would take ten bytes as a varint.
quint64 zigzag(qint64 v) { return (quint64(v) << 1) ^ quint64(v >> 63); }
// The low bit picks the mask: for 3, 3 >> 1 is 1, and 1 xor -1 gives -2 again.
qint64 unzigzag(quint64 v) { return qint64(v >> 1) ^ -qint64(v & 1); }

void putBytes(std::string& out, const char* data, qsizetype size)
{
    putVarint(out, quint64(size));
    out.append(data, size_t(size));
}

void packOne(const QVariant& v, std::string& out)
{
    if (!v.isValid()) {
        out.push_back(char(kInvalid));
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
        out.push_back(char(kInt));
        putVarint(out, zigzag(v.toInt()));
        return;
    case QMetaType::LongLong:
        out.push_back(char(kLongLong));
        putVarint(out, zigzag(v.toLongLong()));
        return;
    case QMetaType::Double: {
        out.push_back(char(kDouble));
        const double d = v.toDouble();
        char raw[sizeof d];
        // The bits are copied as they are, so the value comes back exactly, with no rounding
        // through text.
        std::memcpy(raw, &d, sizeof d);
        out.append(raw, sizeof d);
        return;
    }
    case QMetaType::Bool:
        out.push_back(char(v.toBool() ? kTrue : kFalse));
        return;
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        // Null and empty text differ in a database row, so null has a tag of its own and an empty
        // text is kString with length 0.
        if (s.isNull()) {
            out.push_back(char(kNullString));
            return;
        }
        out.push_back(char(kString));
        const QByteArray utf8 = s.toUtf8();
        // The length counts UTF-8 bytes, not characters, since skipNext() has to step over it
        // without decoding.
        putBytes(out, utf8.constData(), utf8.size());
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        if (b.isNull()) {
            out.push_back(char(kNullBytes));
            return;
        }
        out.push_back(char(kBytes));
        putBytes(out, b.constData(), b.size());
        return;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // An invalid date has no day number to store, so it leaves the switch and takes the
        // streamed form below. The same goes for an invalid time or date with time.
        if (!d.isValid())
            break;
        out.push_back(char(kDate));
        // Zigzag because day numbers can be negative for very early dates. 1 January 2000 is day
        // 2451545, stored as 4903090 in four bytes.
        putVarint(out, zigzag(d.toJulianDay()));
        return;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (!t.isValid())
            break;
        out.push_back(char(kTime));
        putVarint(out, quint64(t.msecsSinceStartOfDay()));
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Only local times fit the short form, which stores no time zone or offset and is rebuilt
        // as local time. Others are streamed so that this is not lost.
        if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime)
            break;
        out.push_back(char(kLocalDateTime));
        putVarint(out, zigzag(dt.date().toJulianDay()));
        putVarint(out, quint64(dt.time().msecsSinceStartOfDay()));
        return;
    }
    default:
        // Tested here because a custom type gets its id at run time and cannot be a case label.
        if (isBlobRef(v)) {
            const BlobRef ref = v.value<BlobRef>();
            out.push_back(char(kBlobRef));
            char raw[sizeof ref.id];
            std::memcpy(raw, &ref.id, sizeof raw);
            out.append(raw, sizeof raw);
            putVarint(out, ref.attachment);
            return;
        }
        break;
    }
    // Anything else keeps its exact form through Qt's own serialisation.
    QByteArray streamed;
    {
        QDataStream stream(&streamed, QIODevice::WriteOnly);
        stream << v;
    }
    out.push_back(char(kStreamed));
    putBytes(out, streamed.constData(), streamed.size());
}

QVariant unpackNext(const char*& p, const char* end)
{
    if (p >= end)
        return QVariant();
    const auto tag = static_cast<Tag>(static_cast<unsigned char>(*p++));
    switch (tag) {
    case kInvalid:
        return QVariant();
    case kInt:
        return QVariant(int(unzigzag(getVarint(p, end))));
    case kLongLong:
        return QVariant(qlonglong(unzigzag(getVarint(p, end))));
    case kDouble: {
        double d = 0;
        // p moves on by the full width whether or not the bytes were there, the same step
        // skipNext() takes.
        if (end - p >= qsizetype(sizeof d))
            std::memcpy(&d, p, sizeof d);
        p += sizeof d;
        return QVariant(d);
    }
    case kFalse:
        return QVariant(false);
    case kTrue:
        return QVariant(true);
    case kString: {
        const auto n = qsizetype(getVarint(p, end));
        // An empty text read from the server is empty, not null.
        QString s = n == 0 ? QString(QLatin1String("")) : QString::fromUtf8(p, n);
        p += n;
        return QVariant(s);
    }
    case kNullString:
        return QVariant(QString());
    case kBytes: {
        const auto n = qsizetype(getVarint(p, end));
        QByteArray b = n == 0 ? QByteArray("") : QByteArray(p, n);
        p += n;
        return QVariant(b);
    }
    case kNullBytes:
        return QVariant(QByteArray());
    case kDate:
        return QVariant(QDate::fromJulianDay(unzigzag(getVarint(p, end))));
    case kTime:
        return QVariant(QTime::fromMSecsSinceStartOfDay(int(getVarint(p, end))));
    case kLocalDateTime: {
        // Date first, then time, in two statements: both calls move p, and as arguments of one
        // call their order would not be fixed.
        const QDate d = QDate::fromJulianDay(unzigzag(getVarint(p, end)));
        const QTime t = QTime::fromMSecsSinceStartOfDay(int(getVarint(p, end)));
        return QVariant(QDateTime(d, t));
    }
    case kBlobRef: {
        BlobRef ref;
        if (end - p >= qsizetype(sizeof ref.id))
            std::memcpy(&ref.id, p, sizeof ref.id);
        p += sizeof ref.id;
        ref.attachment = quint32(getVarint(p, end));
        return QVariant::fromValue(ref);
    }
    case kStreamed: {
        const auto n = qsizetype(getVarint(p, end));
        QVariant v;
        // The array only refers to the row's own bytes without copying them, so they must stay in
        // place until the value has been read.
        QDataStream stream(QByteArray::fromRawData(p, n));
        stream >> v;
        p += n;
        return v;
    }
    }
    return QVariant();
}

void skipNext(const char*& p, const char* end)
{
    if (p >= end)
        return;
    const auto tag = static_cast<Tag>(static_cast<unsigned char>(*p++));
    switch (tag) {
    case kInt: case kLongLong: case kDate: case kTime:
        getVarint(p, end);
        return;
    case kLocalDateTime:
        getVarint(p, end);
        getVarint(p, end);
        return;
    case kDouble:
        p += sizeof(double);
        return;
    case kBlobRef:
        // This width has to equal that of BlobRef's id, which packOne() writes by its own size.
        p += sizeof(quint64);
        getVarint(p, end);
        return;
    case kString: case kBytes: case kStreamed:
        // getVarint() moves p past the length first, and the length is then added to that new
        // position.
        p += qsizetype(getVarint(p, end));
        return;
    // The invalid, boolean and null tags have nothing after the tag byte. A new tag with data
    // needs a case above, or the next column would start inside it.
    default:
        return;
    }
}

} // namespace

void pack(const QList<QVariant>& values, std::string& out)
{
    // Appends to `out` without clearing it, so the caller decides what stands before the row.
    for (const QVariant& v : values)
        packOne(v, out);
}

QList<QVariant> unpack(const char* data, size_t size)
{
    QList<QVariant> values;
    const char* p = data;
    const char* end = data + size;
    // The number of values comes from the bytes alone. Each takes at least its tag byte, so the
    // loop moves on every time.
    while (p < end)
        values << unpackNext(p, end);
    return values;
}

QVariant unpackOne(const char* data, size_t size, int column)
{
    const char* p = data;
    const char* end = data + size;
    // Skipping builds no strings or variants for the columns passed over. A column past the row's
    // last one runs into the end and gives an invalid value.
    for (int i = 0; i < column && p < end; ++i)
        skipNext(p, end);
    return p < end ? unpackNext(p, end) : QVariant();
}

} // namespace dbkit::rowcodec
