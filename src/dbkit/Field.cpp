/*
 * Gives typed reads, display text and input conversion for one column of a dataset. The row values
 * stay in the dataset: reads ask it for the current row, so the same field answers differently
 * once the row changes. Null tests and display text take the stored value, while the typed getters
 * go through value(). Conversion is a separate step that returns a value of the field's type or
 * throws Error naming the field; setValue() passes on what it is given.
 */
#include "dbkit/Field.h"

#include "dbkit/Dataset.h"
#include "dbkit/Error.h"

#include <QRegularExpression>

#include <climits>
#include <cmath>

namespace dbkit {

Field::Field(Dataset* dataset, const QString& name, FieldKind kind)
    : m_dataset(dataset), m_name(name), m_kind(kind)
{
}

// A width set explicitly wins; otherwise the type decides. A String of size 12 gets 12, one of
// size 200 is capped at 40, and one of unknown size gets 20.
int Field::displayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_type) {
    case FieldType::String: return m_size > 0 ? qMin(m_size, 40) : 20;
    case FieldType::DateTime: return 19;
    case FieldType::Date: return 10;
    case FieldType::Time: return 8;
    case FieldType::Memo: return 30;
    default: return 10;
    }
}

bool Field::canModify() const
{
    return !m_readOnly && bound() && m_dataset && m_dataset->canModify();
}

QVariant Field::value() const
{
    return m_dataset->value(m_dataset->currentRow(), this);
}

void Field::setValue(const QVariant& value)
{
    m_dataset->setFieldValue(this, value);
}

bool Field::isNull() const
{
    // A blob's id says whether there is one; its content is not read.
    const QVariant v = m_dataset->storedValue(m_dataset->currentRow(), this);
    return !v.isValid() || v.isNull();
}

// During Edit or Insert this reads the saved row m_oldValues, which is also handed to contentOf()
// as the row the value belongs to. In other states the current value is the answer.
QVariant Field::oldValue() const
{
    if (m_dataset->state() == DatasetState::Edit || m_dataset->state() == DatasetState::Insert)
        return m_dataset->contentOf(m_dataset->fieldValueInRow(this, m_dataset->m_oldValues), this,
                                    &m_dataset->m_oldValues);
    return value();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return QString();
    // Bytes are decoded here because formatValue() would return "(BLOB)" for them unless the field
    // is a Memo.
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return formatValue(v);
}

// A null reads as 0 in the numeric getters, so only isNull() tells it from a stored zero.
int Field::asInt() const { return value().toInt(); }
qlonglong Field::asLongLong() const { return value().toLongLong(); }
double Field::asDouble() const { return value().toDouble(); }
QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    return v.metaType().id() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    return v.metaType().id() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
}

QString Field::displayText() const
{
    // storedValue() leaves a blob as its reference, so showing a row does not fetch blob contents.
    return formatValue(m_dataset->storedValue(m_dataset->currentRow(), this));
}

QString Field::formatValue(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Exact midnight is shown as a bare date, a form convertValue() also accepts.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return m_type == FieldType::Memo ? QString::fromUtf8(v.toByteArray()) : QStringLiteral("(BLOB)");
    default:
        if (isBlobRef(v))
            return QStringLiteral("(BLOB)");
        return v.toString();
    }
}

// Counts code points, not UTF-16 units: a letter followed by an emoji outside the basic plane has
// size() 3 and gives 2. Returns -1 for an unpaired surrogate, which has no valid UTF-8 form.
qsizetype textLength(const QString& text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return -1;
    }
    return n;
}

// Null gives an invalid QVariant, and so does blank text for numbers, dates and times. String and
// Memo keep empty text as a value, distinct from null.
QVariant Field::convertValue(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const bool text = v.metaType().id() == QMetaType::QString;
    const QString s = text ? v.toString().trimmed() : QString();
    // Both helpers only build the Error; the caller throws it.
    auto invalid = [&](const char* what) {
        return Error(QStringLiteral("'%1' не является допустимым значением (%2) поля '%3'")
                         .arg(v.toString(), QString::fromUtf8(what), displayLabel()));
    };
    auto outOfRange = [&](const QString& low, const QString& high) {
        return Error(QStringLiteral("Значение '%1' поля '%2' вне допустимого диапазона (от %3 до %4)")
                         .arg(v.toString(), displayLabel(), low, high));
    };
    switch (m_type) {
    case FieldType::Integer:
    case FieldType::BigInt: {
        if (text && s.isEmpty())
            return QVariant();
        bool ok = false;
        qlonglong n = 0;
        if (text) {
            n = s.toLongLong(&ok);
            // Digits beyond 64 bits are still a number, only too large.
            static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
            if (!ok && digits.match(s).hasMatch())
                throw outOfRange(QString::number(m_type == FieldType::Integer ? qlonglong(INT_MIN) : LLONG_MIN),
                                 QString::number(m_type == FieldType::Integer ? qlonglong(INT_MAX) : LLONG_MAX));
        } else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
            const double d = v.toDouble();
            // The upper bound is exclusive because 2^63 is a double but does not fit qlonglong,
            // and casting it would be undefined. 3.0 passes as 3; 3.5 is refused.
            ok = std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18;
            n = ok ? qlonglong(d) : 0;
        } else {
            n = v.toLongLong(&ok);
        }
        if (!ok)
            throw invalid("целое число");
        if (m_type == FieldType::Integer) {
            // 3000000000 fits 64 bits and gets this far, but is refused for an Integer.
            if (n < INT_MIN || n > INT_MAX)
                throw outOfRange(QString::number(INT_MIN), QString::number(INT_MAX));
            return QVariant(int(n));
        }
        return QVariant(n);
    }
    case FieldType::Float: {
        if (text && s.isEmpty())
            return QVariant();
        bool ok = false;
        QString t = s;
        // Either decimal sign works: "1,5" gives 1.5. Grouping does not: "1.234,5" becomes
        // "1.234.5" and is refused.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        const double d = text ? t.toDouble(&ok) : v.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw invalid("число");
        return QVariant(d);
    }
    case FieldType::DateTime:
    case FieldType::Date: {
        if (text && s.isEmpty())
            return QVariant();
        QDateTime dt;
        if (text) {
            // Each format must match the whole text: "05.03.2024 14:30" fails the first and
            // matches the second, with zero seconds. ISO text is tried last.
            for (const char* format : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy"}) {
                dt = QDateTime::fromString(s, QLatin1String(format));
                if (dt.isValid())
                    break;
            }
            if (!dt.isValid())
                dt = QDateTime::fromString(s, Qt::ISODate);
        } else if (v.metaType().id() == QMetaType::QDate) {
            dt = v.toDate().startOfDay();
        } else {
            dt = v.toDateTime();
        }
        if (!dt.isValid())
            throw invalid("дата");
        return m_type == FieldType::Date ? QVariant(dt.date()) : QVariant(dt);
    }
    case FieldType::Time: {
        if (text && s.isEmpty())
            return QVariant();
        const QTime t = text ? QTime::fromString(s, QStringLiteral("hh:mm:ss")) : v.toTime();
        if (!t.isValid())
            throw invalid("время");
        return QVariant(t);
    }
    case FieldType::String:
    case FieldType::Memo: {
        // Taken from v, not from the trimmed s, so leading and trailing blanks are kept and count
        // towards the size.
        const QString value = v.toString();
        const qsizetype length = textLength(value);
        if (length < 0)
            throw Error(QStringLiteral("Текст поля '%1' содержит символ, который нельзя сохранить")
                            .arg(displayLabel()));
        // The server would refuse a longer text with its own words; cutting
        // it here would lose what was typed without a word.
        if (m_type == FieldType::String && m_size > 0 && length > m_size)
            throw Error(QStringLiteral("Текст поля '%1' длиннее %2 символов (введено %3)")
                            .arg(displayLabel())
                            .arg(m_size)
                            .arg(length));
        return QVariant(value);
    }
    case FieldType::Blob:
        return text ? QVariant(v.toString().toUtf8()) : QVariant(v.toByteArray());
    case FieldType::Boolean:
        return QVariant(v.toBool());
    case FieldType::Unknown:
        break;
    }
    // An Unknown field takes the value unconverted and unchecked.
    return v;
}

QString requiredFieldMessage(const Field& field)
{
    return QStringLiteral("Поле '%1' должно иметь значение").arg(field.displayLabel());
}

} // namespace dbkit
