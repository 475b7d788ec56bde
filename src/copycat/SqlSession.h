#pragma once
// The statements of the exchange run through one of these (see
// DbkitSession: the program's own connection, or shelfwise-admin's).
// Statements use '?' parameters bound in order; an invalid QVariant is NULL.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace copycat {

class SqlSession {
public:
    virtual ~SqlSession() = default;

    // Every row of a select or of an INSERT ... RETURNING.
    virtual QList<QVariantList> select(const QString& sql, const QVariantList& params = {}) = 0;
    virtual void exec(const QString& sql, const QVariantList& params = {}) = 0;

    // The statements between begin and commit land together or not at all;
    // `records` says how many records they wrote.
    virtual void beginRecord() = 0;
    virtual void commitRecord(int records = 1) = 0;
    virtual void rollbackRecord() = 0;
    // Makes every committed record durable.
    virtual void finish() = 0;
};

inline QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

inline QVariant intOrNull(int value)  // 0 or less is NULL
{
    return value > 0 ? QVariant(value) : QVariant();
}

} // namespace copycat
