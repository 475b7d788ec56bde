#pragma once
// The statements of the exchange run through one of these: a plain Qt
// connection for shelfwise-admin, or the program's own connection through
// dbkit. Statements use '?' parameters bound in order; an empty QVariant
// of a declared type is NULL.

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

    // Whether EXECUTE BLOCK statements with '?' parameters can run here
    // (dbkit reads ":NAME" inside a block's body as parameters).
    virtual bool runsBlocks() const { return false; }
};

// A typed NULL, which Qt's Firebird driver needs to bind.
QVariant nullInt();
QVariant nullText();
QVariant textOrNull(const QString& text);
QVariant intOrNull(int value);  // 0 or less is NULL

} // namespace copycat
