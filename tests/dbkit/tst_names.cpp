// Database names as fbclient reads them: which the embedded engine opens,
// and the server, port and path of the others. The ambiguous rows are what
// Firebird 3's client does with them (a colon after "/dir/a" still names a
// server), so the program never decides otherwise than the library it hands
// the name to.

#include "dbkit/DatabaseAdmin.h"
#include "dbkit/DatabaseName.h"

#include <QtTest>

// Checks how a database name is split into protocol, host, port and path, whether it counts as
// local, and which full name and service name are built from it. The data method fills a table,
// and Qt Test runs the test method of the same stem once for each row. Rows go in through two
// small helpers, one for local names and one for the rest, so a row states just what varies. Both
// methods must agree on the column names and types.
class NamesTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void NamesTest::parse_data()
{
    // Each row streams its values in this column order. A plain literal such as "" is stored as a
    // QString, which is why it fits these columns.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("service");

    // A local name is expected whole as its own path and full name, with a bare service name. The
    // path is still passed apart from the name because trailing blanks make them differ.
    auto local = [](const char* row, const QString& name, const QString& path) {
        QTest::newRow(row) << name << true << "" << "" << "" << path << path << "service_mgr";
    };
    local("absolute path", "/var/db/cat.fdb", "/var/db/cat.fdb");
    local("relative path", "cat.fdb", "cat.fdb");
    local("alias", "catalogue", "catalogue");
    // A drive letter before the colon is not taken for a host, whereas "lib:/srv/cat.fdb" below
    // names the server "lib".
    local("windows drive", "C:\\db\\a.fdb", "C:\\db\\a.fdb");
    local("windows drive, forward slashes", "c:/db/a.fdb", "c:/db/a.fdb");
    // A colon needs text on both sides to split off a host: with nothing before it, or nothing
    // after it as in the next row, the name stays whole.
    local("leading colon", ":x.fdb", ":x.fdb");
    local("trailing colon", "lib:", "lib:");
    // The blanks do not count as a path after the colon, so the result is the same as for "lib:".
    local("trailing blanks dropped", "lib:   ", "lib:");
    local("empty", "", "");
    // The colon behind an unclosed bracket does not split the name, and a closed bracket with no
    // colon after it names no server either.
    local("unclosed bracket", "[abc:x.fdb", "[abc:x.fdb");
    local("bracket and nothing after it", "[::1]", "[::1]");

    // The full name is passed separately because it is not always the text given: an empty port
    // and needless brackets are dropped. The service name keeps the server part and puts
    // service_mgr in place of the path.
    auto remote = [](const char* row, const QString& name, const QString& protocol, const QString& host,
                     const QString& port, const QString& path, const QString& full, const QString& service) {
        QTest::newRow(row) << name << false << protocol << host << port << path << full << service;
    };
    remote("host:path", "lib:/srv/cat.fdb", "", "lib", "", "/srv/cat.fdb", "lib:/srv/cat.fdb", "lib:service_mgr");
    remote("host:alias", "lib:catalogue", "", "lib", "", "catalogue", "lib:catalogue", "lib:service_mgr");
    remote("host/port:path", "server/3051:/var/db/a.fdb", "", "server", "3051", "/var/db/a.fdb",
           "server/3051:/var/db/a.fdb", "server/3051:service_mgr");
    remote("host/service:path", "lib/gds_db:/srv/cat.fdb", "", "lib", "gds_db", "/srv/cat.fdb",
           "lib/gds_db:/srv/cat.fdb", "lib/gds_db:service_mgr");
    // The slash goes together with the empty port, so "lib/:" is written back as "lib:".
    remote("empty port: the default", "lib/:/srv/cat.fdb", "", "lib", "", "/srv/cat.fdb", "lib:/srv/cat.fdb",
           "lib:service_mgr");
    remote("IPv4 address", "192.168.0.11:/db/mydb.fdb", "", "192.168.0.11", "", "/db/mydb.fdb",
           "192.168.0.11:/db/mydb.fdb", "192.168.0.11:service_mgr");
    // The brackets keep the address's own colons from splitting the name. The host is held without
    // them, so writing the name out has to put them back.
    remote("IPv6 address", "[::1]:/var/db/a.fdb", "", "::1", "", "/var/db/a.fdb", "[::1]:/var/db/a.fdb",
           "[::1]:service_mgr");
    remote("IPv6 address and port", "[::1]/3050:/var/db/a.fdb", "", "::1", "3050", "/var/db/a.fdb",
           "[::1]/3050:/var/db/a.fdb", "[::1]/3050:service_mgr");
    remote("long IPv6 address", "[2014:1234::5]/3049:/srv/firebird/test.fdb", "", "2014:1234::5", "3049",
           "/srv/firebird/test.fdb", "[2014:1234::5]/3049:/srv/firebird/test.fdb", "[2014:1234::5]/3049:service_mgr");
    // An IPv4 address has no colons to protect, so its brackets are not written back.
    remote("bracketed IPv4 address", "[127.0.0.1]:/x.fdb", "", "127.0.0.1", "", "/x.fdb", "127.0.0.1:/x.fdb",
           "127.0.0.1:service_mgr");
    // The first colon ends the host; the second belongs to the drive in the path.
    remote("windows path on a server", "myserver:C:\\db\\mydb.fdb", "", "myserver", "", "C:\\db\\mydb.fdb",
           "myserver:C:\\db\\mydb.fdb", "myserver:service_mgr");
    remote("hidden-looking host", ".hidden:x.fdb", "", ".hidden", "", "x.fdb", ".hidden:x.fdb",
           ".hidden:service_mgr");
    // fbclient asks this machine's port "path/with" for "colon.fdb".
    remote("colon in an absolute path", "/path/with:colon.fdb", "", "", "path/with", "colon.fdb",
           "/path/with:colon.fdb", "/path/with:service_mgr");
    remote("colon in a relative path", "./a:b.fdb", "", ".", "a", "b.fdb", "./a:b.fdb", "./a:service_mgr");
    remote("port without a host", "/3051:/x.fdb", "", "", "3051", "/x.fdb", "/3051:/x.fdb", "/3051:service_mgr");
    // Protocol, host, port and path are the same here as for a local "/x.fdb", yet the name is not
    // local and keeps its "[]:". Those four parts alone cannot tell the two apart.
    remote("empty brackets", "[]:/x.fdb", "", "", "", "/x.fdb", "[]:/x.fdb", "[]:service_mgr");
    remote("inet", "inet://lib/catalogue", "inet", "lib", "", "catalogue", "inet://lib/catalogue",
           "inet://lib/service_mgr");
    // In this form a colon leads to the port and the first slash after it ends the server part. Of
    // the two slashes one is the separator, and the other makes the path absolute.
    remote("inet with port", "inet://lib:3051//srv/cat.fdb", "inet", "lib", "3051", "/srv/cat.fdb",
           "inet://lib:3051//srv/cat.fdb", "inet://lib:3051/service_mgr");
    remote("inet with service", "inet://localhost:gds_db//x.fdb", "inet", "localhost", "gds_db", "/x.fdb",
           "inet://localhost:gds_db//x.fdb", "inet://localhost:gds_db/service_mgr");
    remote("inet4", "inet4://192.168.0.11//db/mydb.fdb", "inet4", "192.168.0.11", "", "/db/mydb.fdb",
           "inet4://192.168.0.11//db/mydb.fdb", "inet4://192.168.0.11/service_mgr");
    remote("inet6", "inet6://[::1]:3051//db/mydb.fdb", "inet6", "::1", "3051", "/db/mydb.fdb",
           "inet6://[::1]:3051//db/mydb.fdb", "inet6://[::1]:3051/service_mgr");
    // With no further slash the text is the path, not a host.
    remote("inet without a host", "inet://mydb", "inet", "", "", "mydb", "inet://mydb", "inet://service_mgr");
    remote("inet without a host, absolute path", "inet:///db/mydb.fdb", "inet", "", "", "/db/mydb.fdb",
           "inet:///db/mydb.fdb", "inet://service_mgr");
    // A server on this machine through shared memory where the client has
    // it (Windows); Linux's takes "xnet" for a host. Never the embedded engine.
    remote("xnet", "xnet://mydb", "xnet", "", "", "mydb", "xnet://mydb", "xnet://service_mgr");
    // The client knows its protocols in lower case only.
    remote("upper-case protocol is a host", "INET://lib/x.fdb", "", "INET", "", "//lib/x.fdb", "INET://lib/x.fdb",
           "INET:service_mgr");
}

void NamesTest::parse()
{
    QFETCH(QString, name);
    QFETCH(bool, local);
    QFETCH(QString, protocol);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, path);
    QFETCH(QString, full);
    QFETCH(QString, service);
    const dbkit::DatabaseName n = dbkit::DatabaseName::parse(name);
    QCOMPARE(n.isLocal(), local);
    // The free function must give the same answer as the parsed name.
    QCOMPARE(dbkit::isLocalDatabaseName(name), local);
    QCOMPARE(n.protocol, protocol);
    QCOMPARE(n.host, host);
    QCOMPARE(n.port, port);
    QCOMPARE(n.path, path);
    QCOMPARE(n.full(), full);
    QCOMPARE(n.serviceName(), service);
    // What is written out reads back the same, also with another path.
    QCOMPARE(dbkit::DatabaseName::parse(n.full()), n);
    // The new path is relative and has a slash of its own, which must not be taken for a separator
    // when the name is read back.
    const dbkit::DatabaseName sibling = n.withPath(QStringLiteral("dir/other.fdb"));
    QCOMPARE(dbkit::DatabaseName::parse(sibling.full()), sibling);
}

QTEST_APPLESS_MAIN(NamesTest)
#include "tst_names.moc"
