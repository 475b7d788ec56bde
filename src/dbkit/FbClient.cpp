/*
 * Wraps the Firebird object API for the data layer: attachments, prepared statements, cursors,
 * blobs, transactions and the service manager. Work that needs a status runs inside call, which
 * turns a Firebird failure into an Error. Attachment keeps Statements by their text; bind lays the
 * values into an input message, execute or open sends it, and readRow turns the output message
 * into QVariants. A Statement has one output buffer, so it serves one open ResultSet at a time,
 * and its busy flag tells prepare when it is taken. RawCursor goes past this path and reads
 * straight from its own message buffer. Global counters tally the requests by kind.
 */
#include "dbkit/FbClient.h"

#include "dbkit/Error.h"

#include <firebird/Interface.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>

using namespace Firebird;

#include <atomic>

namespace dbkit::fb {
namespace {

IMaster* master() { return fb_get_master_interface(); }
IUtil* util() { return master()->getUtilInterface(); }

// Character set ids as the message metadata reports them, and the SQL dialect passed with each
// statement text.
const unsigned kUtf8 = 4;
const unsigned kOctets = 1;
const unsigned kDialect = 3;

// Copies both the readable text and the codes out of the status, so the Error stays valid after
// the status is disposed of.
Error toError(IStatus* status)
{
    char text[2048];
    util()->formatStatus(text, sizeof text, status);
    QList<long> codes;
    const intptr_t* v = status->getErrors();
    // The vector is (argument kind, value) pairs; codes are the isc_arg_gds
    // values, and an operating-system error number above them.
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        // For example, a vector of gds a, string s, gds b, end yields the codes a and b; the
        // string is stepped over.
        if (kind == isc_arg_gds)
            codes << long(v[1]);
        else if (kind == isc_arg_unix)
            codes << kSystemErrorBase + long(v[1]);
        // A counted string takes three slots: kind, length and pointer. A step of two would take
        // its pointer for the next kind.
        v += kind == isc_arg_cstring ? 3 : 2;
    }
    QString message = QString::fromUtf8(text).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("Ошибка Firebird");
    return Error(message, codes);
}

// Runs one call of the object API with a fresh status; its error becomes an Error.
template <typename F>
auto call(F&& f) -> decltype(f(static_cast<ThrowStatusWrapper*>(nullptr)))
{
    IStatus* raw = master()->getStatus();
    ThrowStatusWrapper status(raw);
    // Disposes of the status on return and on throw alike. It stands outside the try block, so the
    // status is still there while the handler reads the error.
    struct Dispose {
        IStatus* s;
        ~Dispose() { s->dispose(); }
    } dispose{raw};
    try {
        // Only FbException is translated. An Error thrown inside f, as bind does for a value out
        // of range, passes through unchanged, so calls may be nested.
        return f(&status);
    } catch (const FbException& e) {
        throw toError(e.getStatus());
    }
}

// Counted on the thread that asks; a desk asks from its one thread.
std::atomic<qint64> g_prepares{0}, g_executions{0}, g_cursors{0}, g_transactions{0}, g_blobs{0}, g_infos{0};

// Reads the whole blob into memory, piece by piece, within the transaction the id was read in.
QByteArray readBlob(IAttachment* attachment, ITransaction* transaction, ISC_QUAD id)
{
    ++g_blobs;
    return call([&](ThrowStatusWrapper* st) {
        IBlob* blob = attachment->openBlob(st, transaction, &id, 0, nullptr);
        QByteArray data;
        char chunk[32768];
        try {
            for (;;) {
                unsigned got = 0;
                const int result = blob->getSegment(st, sizeof chunk, chunk, &got);
                // The end of data is the one result that stops the loop. A segment longer than the
                // chunk comes in parts, and each part is appended.
                if (result == IStatus::RESULT_NO_DATA)
                    break;
                data.append(chunk, int(got));
            }
            blob->close(st);
        } catch (...) {
            // A successful close frees the interface; if anything fails before that, the reference
            // has to be released by hand. Cursors, statements and attachments below follow the
            // same rule.
            blob->release();
            throw;
        }
        return data;
    });
}

// Creates a blob and returns its id, which the caller puts into a message in the same transaction.
// Empty data still creates a blob, so an empty value stays distinct from null.
ISC_QUAD writeBlob(IAttachment* attachment, ITransaction* transaction, const QByteArray& data)
{
    ++g_blobs;
    return call([&](ThrowStatusWrapper* st) {
        ISC_QUAD id{};
        IBlob* blob = attachment->createBlob(st, transaction, &id, 0, nullptr);
        try {
            // For 70000 bytes the segments are 32768, 32768 and 4464 bytes long.
            for (qsizetype at = 0; at < data.size(); at += 32768) {
                const qsizetype n = qMin<qsizetype>(32768, data.size() - at);
                blob->putSegment(st, unsigned(n), data.constData() + at);
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
        return id;
    });
}

QDate dateOf(ISC_DATE d)
{
    unsigned y, m, day;
    util()->decodeDate(d, &y, &m, &day);
    return QDate(int(y), int(m), int(day));
}

QTime timeOf(ISC_TIME t)
{
    unsigned h, m, s, f;
    util()->decodeTime(t, &h, &m, &s, &f);
    // Firebird counts fractions in ten-thousandths of a second, QTime in thousandths: 1239 becomes
    // 123 ms, and the last digit is dropped.
    return QTime(int(h), int(m), int(s), int(f / 10));
}

ISC_DATE encodedDate(const QDate& d) { return util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())); }

ISC_TIME encodedTime(const QTime& t)
{
    // The reverse of timeOf: 123 ms becomes 1230 ten-thousandths.
    return util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec() * 10));
}

// Gives 1 for zero or a negative n. The largest power that fits a qint64 is 10 to the 18th.
qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// A scaled number arrives as an integer with a scale of zero or less: 1250 with scale -2 gives
// 12.5 as a double. Unscaled values keep an integer type, and plain chooses between int and 64
// bits.
QVariant scaled(qint64 v, int scale, QMetaType::Type plain)
{
    if (scale == 0)
        return plain == QMetaType::LongLong ? QVariant(qlonglong(v)) : QVariant(int(v));
    return QVariant(double(v) / double(pow10(-scale)));
}

// Expects the type with its nullable bit already cleared. The scaled integers become Float here
// because scaled returns doubles for them, so the described type and the values of a column agree.
FieldType kitType(unsigned type, int subType, int scale)
{
    switch (type) {
    case SQL_SHORT: case SQL_LONG:
        return scale ? FieldType::Float : FieldType::Integer;
    case SQL_INT64:
        return scale ? FieldType::Float : FieldType::BigInt;
    case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT:
        return FieldType::Float;
    case SQL_TEXT: case SQL_VARYING:
        return FieldType::String;
    case SQL_TIMESTAMP:
        return FieldType::DateTime;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
        return FieldType::Time;
    case SQL_BLOB:
        // Subtype 1 is text; the other subtypes are handled as bytes.
        return subType == 1 ? FieldType::Memo : FieldType::Blob;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    default:
        return FieldType::Unknown;
    }
}

// Covers both the invalid QVariant that readRow gives for a null and a typed null.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool isTextValue(const QVariant& v) { return v.metaType().id() == QMetaType::QString; }

// Writes a value in a fixed form that does not depend on the locale, for the server to convert to
// the column's type.
QString textOf(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::Double: case QMetaType::Float:
        // Seventeen significant digits bring back the same double, at the price of text such as
        // 0.10000000000000001 for 0.1.
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

} // namespace

// ------------------------------------------------------------ Message

Message::~Message()
{
    // A Message owns one reference to its metadata.
    if (metadata)
        metadata->release();
}

// Takes over the caller's reference and sizes a zeroed buffer for that layout. Null leaves the
// message empty, which execute and open read as no input.
void Message::reset(IMessageMetadata* meta)
{
    if (metadata)
        metadata->release();
    metadata = meta;
    buffer.assign(meta ? call([&](ThrowStatusWrapper* st) { return meta->getMessageLength(st); }) : 0, 0);
}

// ---------------------------------------------------------- ResultSet

ResultSet::ResultSet(std::shared_ptr<Statement> statement, IResultSet* cursor, ITransaction* transaction)
    : m_statement(std::move(statement)), m_cursor(cursor), m_transaction(transaction)
{
    // The statement is busy from here until close, so prepare does not hand it to anyone else
    // while rows are fetched into its buffer. The shared pointer keeps it alive even if the cache
    // is cleared.
    m_statement->m_busy = true;
    ++m_statement->m_attachment->m_openCursors;
}

ResultSet::~ResultSet() { close(); }

// May be called again: the cursor pointer is null after the first time, so the count of open
// cursors drops once.
void ResultSet::close() noexcept
{
    if (m_cursor) {
        try {
            call([&](ThrowStatusWrapper* st) { m_cursor->close(st); });
        } catch (...) {
            m_cursor->release();  // a cursor of an ended transaction is gone already
        }
        m_cursor = nullptr;
        --m_statement->m_attachment->m_openCursors;
    }
    if (m_statement)
        m_statement->m_busy = false;
}

// The row lands in the statement's output buffer and is converted at once, before the next fetch
// overwrites it.
bool ResultSet::fetch(QList<QVariant>& row)
{
    if (!m_cursor)
        return false;
    const int result = call([&](ThrowStatusWrapper* st) {
        return m_cursor->fetchNext(st, m_statement->m_output.buffer.data());
    });
    // At the end the cursor closes itself, which frees the statement for reuse before the
    // ResultSet is destroyed. The caller's row is left as it was.
    if (result != IStatus::RESULT_OK) {
        close();
        return false;
    }
    m_statement->readRow(m_transaction, row);
    return true;
}

// ---------------------------------------------------------- Statement

Statement::Statement(Attachment* attachment, ITransaction* transaction, const QString& sql)
    : m_attachment(attachment)
{
    const QByteArray text = sql.toUtf8();
    ++g_prepares;
    call([&](ThrowStatusWrapper* st) {
        // Asking for the metadata together with the prepare saves the round trips that the
        // descriptions below would otherwise cost.
        m_statement = attachment->get()->prepare(st, transaction, unsigned(text.size()), text.constData(), kDialect,
                                                 IStatement::PREPARE_PREFETCH_METADATA);
        m_hasCursor = (m_statement->getFlags(st) & IStatement::FLAG_HAS_CURSOR) != 0;
        // The server's own description of the inputs is kept for the life of the statement, since
        // each bind starts from it.
        m_described = m_statement->getInputMetadata(st);
        m_inputCount = int(m_described->getCount(st));
        IMessageMetadata* out = m_statement->getOutputMetadata(st);
        // m_output now owns the reference; out stays usable below because m_output holds it.
        m_output.reset(out);
        const unsigned n = out->getCount(st);
        for (unsigned i = 0; i < n; ++i) {
            ColumnInfo c;
            // The alias comes first, as it is the name the select gave the column; the field name
            // serves when there is no alias.
            c.name = QString::fromUtf8(out->getAlias(st, i));
            if (c.name.isEmpty())
                c.name = QString::fromUtf8(out->getField(st, i));
            // The lowest bit of an SQL type says that the column may be null, so it is cleared
            // before comparing with the SQL_ constants.
            const unsigned type = out->getType(st, i) & ~1u;
            c.type = kitType(type, out->getSubType(st, i), out->getScale(st, i));
            if (c.type == FieldType::String) {
                const unsigned bytes = out->getLength(st, i);
                // Lengths are given in bytes, and UTF8 reserves four for a character: VARCHAR(50)
                // is described as 200 bytes and gets size 50.
                c.size = out->getCharSet(st, i) == kUtf8 ? int(qMax(1u, bytes / 4)) : int(bytes);
            }
            m_columns << c;
        }
    });
}

// Returns the brief plan, or an empty string when there is none or the server reports an error, so
// callers need not catch anything.
QString Statement::plan() const
{
    try {
        return call([&](ThrowStatusWrapper* st) {
            const char* text = m_statement->getPlan(st, false);
            return text ? QString::fromUtf8(text).trimmed() : QString();
        });
    } catch (const Error&) {
        return QString();
    }
}

// The statement is freed on the server when possible. If that fails, as after a lost connection,
// only the local reference is released.
Statement::~Statement()
{
    if (m_described)
        m_described->release();
    if (m_statement) {
        try {
            call([&](ThrowStatusWrapper* st) { m_statement->free(st); });
        } catch (...) {
            m_statement->release();
        }
    }
}

// Lays the values out in the server's described types, except where a value
// cannot be put there as it is: text for a number, date or boolean goes as
// text (the server converts it, as it would a literal), and text longer than
// its column goes whole, so the server reports the truncation.
void Statement::bind(ITransaction* transaction, const QList<QVariant>& values)
{
    // Checked before anything is read from values, because both passes below index it by input
    // number.
    if (values.size() != m_inputCount)
        throw Error(QStringLiteral("Число параметров оператора (%1) не совпадает с числом значений (%2)")
                        .arg(m_inputCount)
                        .arg(values.size()));
    // m_input stays empty, so execute and open send no input message.
    if (m_inputCount == 0)
        return;
    // What each input goes as, and its bytes when that is text.
    std::vector<QByteArray> bytes(static_cast<size_t>(m_inputCount));
    std::vector<bool> asText(size_t(m_inputCount), false);
    // The first pass settles the layout: which inputs go as text and how long they are. Values can
    // be written only afterwards, since the lengths decide the offsets.
    call([&](ThrowStatusWrapper* st) {
        // The builder starts as a copy of the described metadata, so an input left untouched keeps
        // the type the server expects.
        IMetadataBuilder* builder = m_described->getBuilder(st);
        try {
            for (int i = 0; i < m_inputCount; ++i) {
                const QVariant& v = values[i];
                const unsigned type = m_described->getType(st, unsigned(i)) & ~1u;
                const bool textColumn = type == SQL_TEXT || type == SQL_VARYING;
                const bool binaryText = textColumn && m_described->getCharSet(st, unsigned(i)) == kOctets;
                if (type == SQL_BLOB || isNull(v))
                    continue;
                // SQL_NULL is the type of a parameter that is merely tested for null. It has no
                // data type of its own, so a value for it goes as text.
                if (textColumn || type == SQL_NULL || (isTextValue(v) && type != SQL_BLOB)) {
                    asText[size_t(i)] = true;
                    // Byte arrays go as they are; a pass through textOf could change bytes that
                    // are not valid text.
                    bytes[size_t(i)] = v.metaType().id() == QMetaType::QByteArray ? v.toByteArray()
                                                                                   : textOf(v).toUtf8();
                    builder->setType(st, unsigned(i), SQL_VARYING);
                    // OCTETS keeps binary data from being converted; text is marked as UTF8, and
                    // the server converts it to the column's character set.
                    builder->setCharSet(st, unsigned(i), binaryText ? kOctets : kUtf8);
                    // The length is in bytes, not characters: three Cyrillic letters take 6. An
                    // empty string still declares 1, while its real length of 0 is written in the
                    // second pass.
                    builder->setLength(st, unsigned(i), unsigned(qMax<qsizetype>(1, bytes[size_t(i)].size())));
                }
            }
            // The finished layout differs from call to call with the text lengths, so the message
            // is rebuilt and its buffer zeroed on each bind.
            m_input.reset(builder->getMetadata(st));
            builder->release();
        } catch (...) {
            builder->release();
            throw;
        }
    });
    IMessageMetadata* meta = m_input.metadata;
    unsigned char* buffer = m_input.buffer.data();
    call([&](ThrowStatusWrapper* st) {
        for (int i = 0; i < m_inputCount; ++i) {
            const unsigned index = unsigned(i);
            const QVariant& v = values[i];
            // Offsets come from the metadata just built. Those of m_described would be wrong as
            // soon as one text input changed its length.
            short* nullFlag = reinterpret_cast<short*>(buffer + meta->getNullOffset(st, index));
            unsigned char* data = buffer + meta->getOffset(st, index);
            // A null input needs its flag alone; the data bytes stay zero.
            if (isNull(v)) {
                *nullFlag = -1;
                continue;
            }
            *nullFlag = 0;
            if (asText[size_t(i)]) {
                const QByteArray& b = bytes[size_t(i)];
                // A VARYING value is a two-byte length followed by the bytes, so six bytes of text
                // fill eight bytes of the buffer.
                const ISC_USHORT length = ISC_USHORT(b.size());
                std::memcpy(data, &length, sizeof length);
                std::memcpy(data + sizeof length, b.constData(), size_t(b.size()));
                continue;
            }
            const unsigned type = meta->getType(st, index) & ~1u;
            const int scale = meta->getScale(st, index);
            // Scaled columns take the value as an integer of their smallest unit. Rounding
            // matters: 0.29 * 100 is slightly below 29 in binary, and a plain cast would store 28.
            auto integral = [&]() -> qint64 {
                if (scale < 0)
                    return qint64(std::llround(v.toDouble() * double(pow10(-scale))));
                return v.toLongLong();
            };
            switch (type) {
            case SQL_SHORT: {
                const qint64 n = integral();
                // The check applies to the scaled integer, not to the value as written: 400 for a
                // column of scale -2 becomes 40000 and is refused. Without it the cast would wrap
                // silently.
                if (n < -32768 || n > 32767)
                    throw Error(QStringLiteral("Значение %1 вне допустимого диапазона").arg(v.toString()));
                const ISC_SHORT x = ISC_SHORT(n);
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_LONG: {
                const qint64 n = integral();
                if (n < INT32_MIN || n > INT32_MAX)
                    throw Error(QStringLiteral("Значение %1 вне допустимого диапазона").arg(v.toString()));
                const ISC_LONG x = ISC_LONG(n);
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_INT64: {
                const ISC_INT64 x = integral();
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_FLOAT: {
                const float x = float(v.toDouble());
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_DOUBLE: case SQL_D_FLOAT: {
                const double x = v.toDouble();
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_BOOLEAN: {
                const unsigned char x = v.toBool() ? 1 : 0;
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_TYPE_DATE: {
                // A date column takes the date part of a QDateTime and leaves out the time.
                const ISC_DATE x = encodedDate(v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date()
                                                                                         : v.toDate());
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_TYPE_TIME: {
                const ISC_TIME x = encodedTime(v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().time()
                                                                                         : v.toTime());
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_TIMESTAMP: {
                // A bare date becomes the start of that day.
                const QDateTime dt = v.metaType().id() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                ISC_TIMESTAMP x;
                x.timestamp_date = encodedDate(dt.date());
                x.timestamp_time = encodedTime(dt.time());
                std::memcpy(data, &x, sizeof x);
                break;
            }
            case SQL_BLOB: {
                const QByteArray b = v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : textOf(v).toUtf8();
                // The blob is written first, in the transaction that will run the statement, and
                // the message carries just its id. writeBlob makes its own call with its own
                // status, so the outer one is not disturbed.
                const ISC_QUAD id = writeBlob(m_attachment->get(), transaction, b);
                std::memcpy(data, &id, sizeof id);
                break;
            }
            default:
                // Nulls and text values do not get this far: a null needs no data, and text is
                // left to the server to convert.
                throw Error(QStringLiteral("Неподдерживаемый тип параметра (%1)").arg(type));
            }
        }
    });
}

// Converts the message now in the output buffer into one value per column, so positions in row
// match m_columns. The transaction is needed for blobs, whose content is not part of the message.
void Statement::readRow(ITransaction* transaction, QList<QVariant>& row) const
{
    IMessageMetadata* meta = m_output.metadata;
    const unsigned char* buffer = m_output.buffer.data();
    row.clear();
    row.reserve(m_columns.size());
    call([&](ThrowStatusWrapper* st) {
        for (int i = 0; i < m_columns.size(); ++i) {
            const unsigned index = unsigned(i);
            // Any nonzero flag means null, which is given as an invalid QVariant without a type.
            if (*reinterpret_cast<const short*>(buffer + meta->getNullOffset(st, index))) {
                row << QVariant();
                continue;
            }
            const unsigned char* data = buffer + meta->getOffset(st, index);
            const unsigned type = meta->getType(st, index) & ~1u;
            const int scale = meta->getScale(st, index);
            const unsigned charSet = meta->getCharSet(st, index);
            switch (type) {
            case SQL_SHORT: {
                ISC_SHORT x;
                std::memcpy(&x, data, sizeof x);
                row << scaled(x, scale, QMetaType::Int);
                break;
            }
            case SQL_LONG: {
                ISC_LONG x;
                std::memcpy(&x, data, sizeof x);
                row << scaled(x, scale, QMetaType::Int);
                break;
            }
            case SQL_INT64: {
                ISC_INT64 x;
                std::memcpy(&x, data, sizeof x);
                row << scaled(x, scale, QMetaType::LongLong);
                break;
            }
            case SQL_FLOAT: {
                float x;
                std::memcpy(&x, data, sizeof x);
                row << QVariant(double(x));
                break;
            }
            case SQL_DOUBLE: case SQL_D_FLOAT: {
                double x;
                std::memcpy(&x, data, sizeof x);
                row << QVariant(x);
                break;
            }
            case SQL_BOOLEAN:
                row << QVariant(*data != 0);
                break;
            case SQL_TEXT: {
                const QByteArray b(reinterpret_cast<const char*>(data), int(meta->getLength(st, index)));
                // Binary columns stay byte arrays; decoding them as UTF8 would damage them.
                if (charSet == kOctets) {
                    row << QVariant(b);
                } else {
                    // A UTF8 CHAR(n) comes padded to 4n bytes; n characters are its value.
                    QString s = QString::fromUtf8(b);
                    // For example, 'ab' in a CHAR(3) arrives as 12 bytes, two letters and ten
                    // blanks, and is cut to three characters. The one blank that belongs to the
                    // value stays.
                    const int chars = charSet == kUtf8 ? int(meta->getLength(st, index) / 4) : int(b.size());
                    if (s.size() > chars)
                        s.truncate(chars);
                    row << QVariant(s);
                }
                break;
            }
            case SQL_VARYING: {
                // The declared length is the maximum; the first two bytes say how much of it holds
                // data.
                ISC_USHORT length;
                std::memcpy(&length, data, sizeof length);
                const QByteArray b(reinterpret_cast<const char*>(data + sizeof length), int(length));
                row << (charSet == kOctets ? QVariant(b) : QVariant(QString::fromUtf8(b)));
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE x;
                std::memcpy(&x, data, sizeof x);
                row << QVariant(dateOf(x));
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME x;
                std::memcpy(&x, data, sizeof x);
                row << QVariant(timeOf(x));
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP x;
                std::memcpy(&x, data, sizeof x);
                row << QVariant(QDateTime(dateOf(x.timestamp_date), timeOf(x.timestamp_time)));
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, data, sizeof id);
                // Each blob that is not null is read in full here, with requests of its own on top
                // of the fetch.
                const QByteArray b = readBlob(m_attachment->get(), transaction, id);
                row << (meta->getSubType(st, index) == 1 ? QVariant(QString::fromUtf8(b)) : QVariant(b));
                break;
            }
            default:
                // A type not handled above yields an empty value, so the following columns keep
                // their positions.
                row << QVariant();
            }
        }
    });
}

// Runs a statement without a cursor. Its single output row, if it has one, lands in m_output and
// is converted when the caller asks for it. Returns how many times this Statement has been
// executed, not the number of rows.
int Statement::execute(ITransaction* transaction, const QList<QVariant>& values, QList<QVariant>* output)
{
    bind(transaction, values);
    // A statement without output columns must get null pointers instead of an empty message.
    const bool hasOutput = !m_columns.isEmpty();
    call([&](ThrowStatusWrapper* st) {
        m_statement->execute(st, transaction, m_input.metadata, m_input.metadata ? m_input.buffer.data() : nullptr,
                             hasOutput ? m_output.metadata : nullptr,
                             hasOutput ? m_output.buffer.data() : nullptr);
    });
    // Counted after success, so a failed execution does not raise either counter.
    ++m_executions;
    ++g_executions;
    // Cleared first, so that a statement without output columns leaves an empty list and no values
    // of an earlier call.
    if (output) {
        output->clear();
        if (hasOutput)
            readRow(transaction, *output);
    }
    return m_executions;
}

// Asks about the latest execution. It is tallied among the information requests, so callers should
// ask only when they need the number.
int Statement::affectedRecords()
{
    ++g_infos;
    return call([&](ThrowStatusWrapper* st) { return int(m_statement->getAffectedRecords(st)); });
}

// The statement must not be busy, because a second cursor would fetch into the same output buffer.
// It must also be owned by a shared_ptr, as prepare makes it, for shared_from_this to work.
std::unique_ptr<ResultSet> Statement::open(ITransaction* transaction, const QList<QVariant>& values)
{
    bind(transaction, values);
    ++g_cursors;
    IResultSet* cursor = call([&](ThrowStatusWrapper* st) {
        return m_statement->openCursor(st, transaction, m_input.metadata,
                                       m_input.metadata ? m_input.buffer.data() : nullptr, m_output.metadata, 0);
    });
    return std::make_unique<ResultSet>(shared_from_this(), cursor, transaction);
}

// --------------------------------------------------------- Attachment

QByteArray attachParameters(const AttachOptions& options)
{
    // Builds the parameter block for attaching or creating. Options other than the user name are
    // left out when empty or unset, so the server's defaults apply to them.
    return call([&](ThrowStatusWrapper* st) {
        IXpbBuilder* dpb = util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        try {
            dpb->insertString(st, isc_dpb_user_name, options.user.toUtf8().constData());
            if (!options.password.isEmpty())
                dpb->insertString(st, isc_dpb_password, options.password.toUtf8().constData());
            if (!options.role.isEmpty())
                dpb->insertString(st, isc_dpb_sql_role_name, options.role.toUtf8().constData());
            if (!options.charset.isEmpty())
                dpb->insertString(st, isc_dpb_lc_ctype, options.charset.toUtf8().constData());
            // Names in the parameter block are UTF8, as the text of statements.
            dpb->insertTag(st, isc_dpb_utf8_filename);
            // Unset differs from false: unset leaves the database's setting alone, while false
            // turns forced writes off.
            if (options.forcedWrites)
                dpb->insertInt(st, isc_dpb_force_write, *options.forcedWrites ? 1 : 0);
            if (options.pageSize > 0)
                dpb->insertInt(st, isc_dpb_page_size, options.pageSize);
            if (options.sqlDialect > 0)
                dpb->insertInt(st, isc_dpb_sql_dialect, options.sqlDialect);
            if (!options.databaseCharset.isEmpty())
                dpb->insertString(st, isc_dpb_set_db_charset, options.databaseCharset.toUtf8().constData());
            // The buffer belongs to the builder, so the bytes are copied before it is disposed of.
            const QByteArray bytes(reinterpret_cast<const char*>(dpb->getBuffer(st)), int(dpb->getBufferLength(st)));
            dpb->dispose();
            return bytes;
        } catch (...) {
            dpb->dispose();
            throw;
        }
    });
}

namespace {

// Attaches to, or creates, `databaseName` through the dispatcher, which
// picks the embedded engine or the remote client by the name.
IAttachment* open(const QString& databaseName, const AttachOptions& options, bool create)
{
    // Both byte arrays are held in named variables because the API reads them through raw pointers
    // during the call.
    const QByteArray dpb = attachParameters(options);
    const QByteArray name = databaseName.toUtf8();
    return call([&](ThrowStatusWrapper* st) {
        // The dispatcher is needed only to open the attachment and is released either way; the
        // attachment lives on without it.
        IProvider* provider = master()->getDispatcher();
        try {
            const auto* block = reinterpret_cast<const unsigned char*>(dpb.constData());
            IAttachment* a = create ? provider->createDatabase(st, name.constData(), unsigned(dpb.size()), block)
                                    : provider->attachDatabase(st, name.constData(), unsigned(dpb.size()), block);
            provider->release();
            return a;
        } catch (...) {
            provider->release();
            throw;
        }
    });
}

} // namespace

Attachment::Attachment(const QString& databaseName, const QString& user, const QString& password,
                       const QString& role)
    : Attachment(databaseName, [&] {
          // Fills in the login alone and leaves the other options at their defaults.
          AttachOptions o;
          o.user = user;
          o.password = password;
          o.role = role;
          return o;
      }())
{
}

Attachment::Attachment(const QString& databaseName, const AttachOptions& options)
    : m_attachment(open(databaseName, options, false))
{
}

std::unique_ptr<Attachment> Attachment::create(const QString& databaseName, const AttachOptions& options)
{
    std::unique_ptr<Attachment> a(new Attachment);
    a->m_attachment = open(databaseName, options, true);
    return a;
}

Attachment::~Attachment()
{
    // A destructor must not throw, so an error is dropped here. Call detach directly to learn of
    // it.
    try {
        detach();
    } catch (...) {
    }
}

std::shared_ptr<Statement> Attachment::prepare(ITransaction* transaction, const QString& sql)
{
    auto it = m_cache.find(sql);
    // A busy statement has an open cursor on its buffer, so the caller gets a second one for the
    // same text. The cached one keeps its place, and the extra one lives as long as its holders.
    // The transaction serves the prepare alone; execute and open take their own.
    if (it != m_cache.end() && !it.value()->busy())
        return it.value();
    auto statement = std::make_shared<Statement>(this, transaction, sql);
    // A few hundred distinct texts at most in a working program; a
    // generated flood (composed filters) is simply started afresh.
    if (m_cache.size() >= 512)
        m_cache.clear();
    if (it == m_cache.end())
        m_cache.insert(sql, statement);
    return statement;
}

// Runs a text once, without parameters, output or caching, which suits statements that are not
// repeated.
void Attachment::executeImmediate(ITransaction* transaction, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    // Counted before the call, unlike in Statement::execute, so even a failed text raises the
    // count, and DetailGroup then treats its held rows as out of date.
    ++g_executions;
    call([&](ThrowStatusWrapper* st) {
        m_attachment->execute(st, transaction, unsigned(text.size()), text.constData(), kDialect, nullptr, nullptr,
                              nullptr, nullptr);
    });
}

// The parameters are a block such as the functions at the end build. The caller owns the
// transaction and must end it with commit or rollback.
ITransaction* Attachment::startTransaction(const QByteArray& parameters)
{
    return call([&](ThrowStatusWrapper* st) {
        ++g_transactions;
        return m_attachment->startTransaction(st, unsigned(parameters.size()),
                                              reinterpret_cast<const unsigned char*>(parameters.constData()));
    });
}

void Attachment::detach()
{
    // Cached statements go first, while the attachment they are freed through still exists.
    m_cache.clear();
    if (!m_attachment)
        return;
    // The member is cleared before the call, so a detach that fails is not tried again by the
    // destructor.
    IAttachment* a = m_attachment;
    m_attachment = nullptr;
    try {
        call([&](ThrowStatusWrapper* st) { a->detach(st); });
    } catch (...) {
        a->release();
        throw;
    }
}

void Attachment::drop()
{
    // As in detach, the cached statements are freed before the database is touched.
    m_cache.clear();
    if (!m_attachment)
        return;
    IAttachment* a = m_attachment;
    m_attachment = nullptr;
    try {
        call([&](ThrowStatusWrapper* st) { a->dropDatabase(st); });
    } catch (...) {
        // Refused (others attached): this attachment goes all the same.
        try {
            call([&](ThrowStatusWrapper* st) { a->detach(st); });
        } catch (...) {
            a->release();
        }
        // Rethrows the refusal of the drop. An error of the detach has been handled by its own
        // block and does not replace it.
        throw;
    }
}

QByteArray Attachment::info(const QByteArray& items)
{
    // The answer comes back as the full 1024 bytes, whatever the server filled, so the reader must
    // follow the items' own lengths and end marker and not rely on the size.
    QByteArray answer(1024, '\0');
    call([&](ThrowStatusWrapper* st) {
        m_attachment->getInfo(st, unsigned(items.size()), reinterpret_cast<const unsigned char*>(items.constData()),
                              unsigned(answer.size()), reinterpret_cast<unsigned char*>(answer.data()));
    });
    return answer;
}

// ---------------------------------------------------------- RawCursor

RawCursor::RawCursor(Attachment& attachment, ITransaction* transaction, const QString& sql)
    : m_attachment(attachment.get()), m_transaction(transaction)
{
    const QByteArray text = sql.toUtf8();
    // The destructor does not run when a constructor throws, so release has to free whatever had
    // been obtained by then.
    try {
        call([&](ThrowStatusWrapper* st) {
            m_statement = m_attachment->prepare(st, transaction, unsigned(text.size()), text.constData(), kDialect,
                                                IStatement::PREPARE_PREFETCH_METADATA);
            m_metadata = m_statement->getOutputMetadata(st);
            m_buffer.assign(m_metadata->getMessageLength(st), 0);
            const unsigned n = m_metadata->getCount(st);
            // Types and offsets are noted once, so that isNull, bytes and integer work on the
            // buffer without calling the API for each value.
            for (unsigned i = 0; i < n; ++i)
                m_columns.push_back({m_metadata->getType(st, i) & ~1u, m_metadata->getOffset(st, i),
                                     m_metadata->getNullOffset(st, i), m_metadata->getLength(st, i)});
            // No input message is passed, so the text must not contain parameters.
            m_cursor = m_statement->openCursor(st, transaction, nullptr, nullptr, m_metadata, 0);
        });
    } catch (...) {
        release();
        throw;
    }
}

RawCursor::~RawCursor() { release(); }

// Frees in the reverse order of use: cursor, metadata, statement. Each pointer is nulled, so a
// second call does nothing, and a partly built object is handled too.
void RawCursor::release() noexcept
{
    if (m_cursor) {
        try {
            call([&](ThrowStatusWrapper* st) { m_cursor->close(st); });
        } catch (...) {
            m_cursor->release();
        }
        m_cursor = nullptr;
    }
    if (m_metadata) {
        m_metadata->release();
        m_metadata = nullptr;
    }
    if (m_statement) {
        try {
            call([&](ThrowStatusWrapper* st) { m_statement->free(st); });
        } catch (...) {
            m_statement->release();
        }
        m_statement = nullptr;
    }
}

// Each call overwrites the buffer, so values must be taken before the next one. At the end it
// returns false and leaves the cursor open until the object is destroyed.
bool RawCursor::next()
{
    if (!m_cursor)
        return false;
    return call([&](ThrowStatusWrapper* st) { return m_cursor->fetchNext(st, m_buffer.data()); })
        == IStatus::RESULT_OK;
}

// Ask this first: bytes and integer do not look at the null flag. The index is not checked and
// must be that of an existing column.
bool RawCursor::isNull(int i) const
{
    short flag;
    std::memcpy(&flag, m_buffer.data() + m_columns[size_t(i)].nullOffset, sizeof flag);
    return flag != 0;
}

// Returns a copy of the value as it stands in the message. A CHAR keeps its padding, and a number
// comes as its raw binary form.
QByteArray RawCursor::bytes(int i) const
{
    const Column& c = m_columns[size_t(i)];
    const char* data = reinterpret_cast<const char*>(m_buffer.data() + c.offset);
    if (c.type == SQL_VARYING) {
        ISC_USHORT length;
        std::memcpy(&length, data, sizeof length);
        return QByteArray(data + sizeof length, int(length));
    }
    if (c.type == SQL_BLOB) {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        // The message holds just the id, so each call for a blob column reads the whole blob from
        // the server again.
        return readBlob(m_attachment, m_transaction, id);
    }
    return QByteArray(data, int(c.length));
}

// The scale is not applied: 12.50 in a NUMERIC(9,2) column comes back as 1250. Columns that are
// not integers give 0.
qint64 RawCursor::integer(int i) const
{
    const Column& c = m_columns[size_t(i)];
    const unsigned char* data = m_buffer.data() + c.offset;
    switch (c.type) {
    case SQL_SHORT: {
        ISC_SHORT x;
        std::memcpy(&x, data, sizeof x);
        return x;
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, data, sizeof x);
        return x;
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, data, sizeof x);
        return x;
    }
    default:
        return 0;
    }
}

// ------------------------------------------------------------ Service

Service::Service(const QString& serviceName, const QString& user, const QString& password)
{
    const QByteArray name = serviceName.toUtf8();
    // The provider and the parameter block are both released on each way out; the nested blocks
    // keep the block alive until the attach has read it.
    call([&](ThrowStatusWrapper* st) {
        IXpbBuilder* spb = util()->getXpbBuilder(st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        try {
            spb->insertString(st, isc_spb_user_name, user.toUtf8().constData());
            if (!password.isEmpty())
                spb->insertString(st, isc_spb_password, password.toUtf8().constData());
            IProvider* provider = master()->getDispatcher();
            try {
                m_service = provider->attachServiceManager(st, name.constData(), spb->getBufferLength(st),
                                                           spb->getBuffer(st));
            } catch (...) {
                provider->release();
                throw;
            }
            provider->release();
        } catch (...) {
            spb->dispose();
            throw;
        }
        spb->dispose();
    });
}

Service::~Service()
{
    if (!m_service)
        return;
    // Follows the rule for attachments: detach frees the interface when it succeeds, and otherwise
    // the reference is released here.
    try {
        call([&](ThrowStatusWrapper* st) { m_service->detach(st); });
    } catch (...) {
        m_service->release();
    }
}

// The request is a ready-made block of service tags. The call only starts the task; its progress
// and output are fetched with query.
void Service::start(const QByteArray& request)
{
    call([&](ThrowStatusWrapper* st) {
        m_service->start(st, unsigned(request.size()), reinterpret_cast<const unsigned char*>(request.constData()));
    });
}

// The caller must size answer beforehand: its size is the limit given to the server, and the
// vector is neither grown nor shortened to what was written.
void Service::query(const QByteArray& send, const QByteArray& receive, std::vector<char>& answer)
{
    call([&](ThrowStatusWrapper* st) {
        m_service->query(st, unsigned(send.size()), reinterpret_cast<const unsigned char*>(send.constData()),
                         unsigned(receive.size()), reinterpret_cast<const unsigned char*>(receive.constData()),
                         unsigned(answer.size()), reinterpret_cast<unsigned char*>(answer.data()));
    });
}

// ------------------------------------------------------- transactions

Requests requests()
{
    // The values are given by position, so their order must match the fields of Requests. Each
    // counter is loaded separately, so the set is not one exact moment if other threads are
    // asking.
    return {g_prepares.load(), g_executions.load(), g_cursors.load(), g_transactions.load(), g_blobs.load(),
            g_infos.load()};
}

// The transaction must not be null. Its pointer is cleared only after success, so when the commit
// fails the caller still holds the transaction and can roll it back.
void commit(ITransaction*& transaction)
{
    ++g_transactions;
    call([&](ThrowStatusWrapper* st) { transaction->commit(st); });
    transaction = nullptr;
}

// Does nothing for null, so it may follow a successful commit in cleanup code. The pointer is null
// afterwards even if the server could not be reached.
void rollback(ITransaction*& transaction) noexcept
{
    if (!transaction)
        return;
    ++g_transactions;
    try {
        call([&](ThrowStatusWrapper* st) { transaction->rollback(st); });
    } catch (...) {
        transaction->release();
    }
    transaction = nullptr;
}

// The pointer is passed by value because the same transaction goes on after its changes are
// committed.
void commitRetaining(ITransaction* transaction)
{
    ++g_transactions;
    call([&](ThrowStatusWrapper* st) { transaction->commitRetaining(st); });
}

// Each statement sees what is committed when it starts. With record versions, a reader gets the
// last committed version of a row that another transaction is changing; a writer waits for the
// lock at most lockTimeout seconds.
QByteArray readCommittedParameters(int lockTimeout, bool readOnly)
{
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(readOnly ? isc_tpb_read : isc_tpb_write));
    tpb.append(char(isc_tpb_read_committed));
    tpb.append(char(isc_tpb_rec_version));
    tpb.append(char(isc_tpb_wait));
    tpb.append(char(isc_tpb_lock_timeout));
    tpb.append(char(4));
    // The timeout follows its length byte with the lowest byte first: 300 seconds is written as 2C
    // 01 00 00.
    const qint32 seconds = lockTimeout;
    for (int i = 0; i < 4; ++i)
        tpb.append(char((seconds >> (8 * i)) & 0xff));
    return tpb;
}

// A read-only transaction whose statements all see the database as it stood at the start, so that
// several selects agree with each other.
QByteArray snapshotParameters()
{
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(isc_tpb_read));
    tpb.append(char(isc_tpb_concurrency));
    tpb.append(char(isc_tpb_wait));
    return tpb;
}

// Read-only and read committed, for reads that should see the latest committed rows. Unlike
// readCommittedParameters with readOnly set, it reports a lock conflict at once and has no
// timeout.
QByteArray readOnlyParameters()
{
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(isc_tpb_read));
    tpb.append(char(isc_tpb_read_committed));
    tpb.append(char(isc_tpb_rec_version));
    tpb.append(char(isc_tpb_nowait));
    return tpb;
}

} // namespace dbkit::fb
