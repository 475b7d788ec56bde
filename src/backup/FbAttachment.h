#pragma once
// A plain attachment with a read-only snapshot transaction, and a select
// whose columns are read as the engine stores them: what the manifest and
// the in-use check need, with no character set conversion in between (the
// attachment names none). Used by this layer's sources only.

#include "backup/DatabaseName.h"
#include "dbkit/FbClient.h"

#include <QString>

namespace backup {

class Attachment {
public:
    Attachment(const QString& database, const Credentials& credentials)
        : m_attachment(database, options(credentials)),
          m_transaction(m_attachment.startTransaction(dbkit::fb::snapshotParameters()))
    {
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment() { dbkit::fb::rollback(m_transaction); }

    // Drops the database; the engine refuses while anyone else is attached.
    void drop()
    {
        dbkit::fb::rollback(m_transaction);
        m_attachment.drop();
    }

    dbkit::fb::Attachment& attachment() { return m_attachment; }
    Firebird::ITransaction* transaction() const { return m_transaction; }

private:
    static dbkit::fb::AttachOptions options(const Credentials& credentials)
    {
        dbkit::fb::AttachOptions o;
        o.user = credentials.user;
        o.password = credentials.password;
        o.charset.clear();  // text arrives as stored, so the checksum sees bytes
        return o;
    }
    dbkit::fb::Attachment m_attachment;
    Firebird::ITransaction* m_transaction;
};

// A select in the attachment's snapshot, every column read as stored.
class Cursor : public dbkit::fb::RawCursor {
public:
    Cursor(Attachment& a, const QString& sql) : RawCursor(a.attachment(), a.transaction(), sql) {}
};

} // namespace backup
