#pragma once
// A fresh catalogue per test, where TestDatabase puts test databases, with a
// connection of its own (writes held until commit()) for seeding and for
// looking at what the program wrote. Embedded, each catalogue is a copy of
// one built from the schema scripts once per build tree; on the test server
// each is a new database the server restores from a backup of the first. `dir` is a temporary directory of the test's
// own (program directories, copies, files).

#include "TestDatabase.h"
#include "data/Schema.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class CatalogueFixture {
public:
    CatalogueFixture()
        : options(TestDatabase::options())
    {
        if (TestDatabase::onServer()) {
            name = TestDatabase::createOnServer(QStringLiteral("cat"), QStringLiteral("catalogue"), templateKey(),
                                                [this](const QString& file) { data::createCatalogue(file, options); });
        } else {
            name = TestDatabase::copyOf(templateCatalogue(), QStringLiteral("cat"));
        }
    }
    ~CatalogueFixture()
    {
        m_session.reset();
        TestDatabase::drop(name);
    }
    CatalogueFixture(const CatalogueFixture&) = delete;
    CatalogueFixture& operator=(const CatalogueFixture&) = delete;

    // The connection, attached again after detach().
    dbkit::Session& db() const
    {
        if (!m_session)
            m_session = std::make_unique<dbkit::Session>(name, options);
        return *m_session;
    }
    // The embedded engine lets one process at a time attach a database: a
    // test that starts another process detaches first (what was not
    // committed is dropped).
    void detach() const { m_session.reset(); }

    // The catalogue every embedded fixture copies: built once per build tree
    // from the schema scripts (they and the creation options are its key).
    static QStringList templateKey()
    {
        const dbkit::CreateOptions options = TestDatabase::options();
        QStringList key = data::schemaScripts();
        key << options.user << QString::number(options.pageSize) << options.charset;
        return key;
    }
    static QString templateCatalogue()
    {
        const dbkit::CreateOptions options = TestDatabase::options();
        return TestDatabase::sharedTemplate(QStringLiteral("catalogue"), templateKey(), [&options](const QString& file) {
            data::createCatalogue(file, options);
        });
    }

    // A catalogue at the local path `path` (a desk's own embedded file, also
    // in a server run): a copy of the template when that is local too.
    static void createLocal(const QString& path)
    {
        if (TestDatabase::onServer()) {
            data::createCatalogue(path);
            return;
        }
        if (!QFile::copy(templateCatalogue(), path))
            throw dbkit::Error(QStringLiteral("Cannot copy the template catalogue to %1").arg(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    QTemporaryDir dir;
    dbkit::CreateOptions options;
    QString name;

private:
    mutable std::unique_ptr<dbkit::Session> m_session;
};
