// Copy cataloguing against a real Zebra server: queries as the servers read
// them, searches by ISBN (with and without hyphens, ISBN-10 against ISBN-13),
// title and author over Z39.50 and SRU, and every way a search can fail:
// no hits, a server that is down, one that never answers, a diagnostic.
// Then the same through shelfwise-admin fetch into a catalogue.

#include "CatalogueFixture.h"
#include "MarcText.h"
#include "TestDatabase.h"
#include "ZebraPeer.h"
#include "copycat/Search.h"
#include "data/Schema.h"
#include "dbkit/Sql.h"
#include "marc/Mapping.h"
#include "marc/RecordFile.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <QFile>
#include <QTcpServer>
#include <QtTest>

using namespace copycat;

// Brings up one Zebra server for the whole run, then checks what search() and the shelfwise-admin
// program make of its answers. Data rows supply a protocol and a query text, and the tests judge
// the SearchResult by its error, problems, total and records. server() hands out a fresh copy of
// the settings, so a test that needs a bad peer changes the address or timeout there and leaves
// m_peer alone. initTestCase has to succeed first, since Qt Test skips the other functions when it
// fails. Both enumerations are declared as metatypes because they travel through QTest columns.
Q_DECLARE_METATYPE(copycat::SearchRequest::Kind)
Q_DECLARE_METATYPE(copycat::Protocol)

class SearchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void queries_data();
    void queries();
    void finds_data();
    void finds();
    void noHits();
    void serverDown();
    void timeout();
    void timeoutBoundsTheWhole_data();
    void timeoutBoundsTheWhole();
    void diagnostic();
    void fetchCommand();

private:
    Server server(Protocol protocol = Protocol::Z3950) const
    {
        return Server{QStringLiteral("Zebra"), m_peer.address(), protocol, QStringLiteral("usmarc"), 10};
    }
    ZebraPeer m_peer;
};

void SearchTest::initTestCase()
{
    // A Russian record of our own beside the Library of Congress samples.
    const QString own = m_peer.directory() + QStringLiteral("/own.xml");
    QFile file(own);
    QVERIFY(file.open(QIODevice::WriteOnly));
    {
        // The inner block ends the writer before the file is closed, so whatever it still has to
        // write finds the file open.
        marc::RecordWriter writer(file, marc::Format::MarcXml, marc::Scheme::Marc21);
        // Later tests lean on details of this record: the "(т. 1)" after the ISBN must not hide it
        // from a search, 245 $a and $b together give the title "Война и мир : роман", and the
        // comma after "Азбука" must be gone once the publisher reaches the catalogue.
        writer.write(marcRecord({"001 own-1", "020   $a978-5-389-06256-6 (т. 1)", "100 1 $aТолстой, Лев Николаевич",
                                 "245 10$aВойна и мир :$bроман", "260   $aСанкт-Петербург :$bАзбука,$c2014",
                                 "300   $a1248 с."}));
    }
    // Closing flushes QFile's buffer; the server reads the file by its path and would otherwise
    // find it short.
    file.close();
    QString error;
    QVERIFY2(m_peer.start({QStringLiteral(MARC21_SAMPLES), own}, &error), qPrintable(error));
}

void SearchTest::queries_data()
{
    QTest::addColumn<SearchRequest::Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pqf");
    QTest::addColumn<QString>("cql");
    // The ISBN is asked for in both lengths, since a record may carry either. The 13-digit form is
    // 978 + 087983235 + a new check digit: the weighted sum is 127, and 130 - 127 = 3.
    QTest::newRow("isbn-10") << SearchRequest::Isbn << "0-87983-235-5"
                             << "@or @attr 1=7 \"0879832355\" @attr 1=7 \"9780879832353\""
                             << "bath.isbn=\"0879832355\" or bath.isbn=\"9780879832353\"";
    // Spaces at the ends and between words do not count. PQF is prefix notation, so two words need
    // one @and in front, while CQL takes both words in a single "all" term.
    QTest::newRow("title words") << SearchRequest::Title << "  Four   psalms "
                                 << "@and @attr 1=4 \"Four\" @attr 1=4 \"psalms\"" << "dc.title all \"Four psalms\"";
    // Quotes and backslashes are dropped and what is left is split at spaces: x, @or, @attr,
    // 1=1016 and y. Five terms need four @and, and the operators, being inside quotes, are
    // searched for as plain words.
    QTest::newRow("quotes cannot leave the term") << SearchRequest::Author << "x\" @or @attr 1=1016 \\\"y"
                                                  << "@and @and @and @and @attr 1=1003 \"x\" @attr 1=1003 \"@or\" "
                                                     "@attr 1=1003 \"@attr\" @attr 1=1003 \"1=1016\" @attr 1=1003 \"y\""
                                                  << "dc.creator all \"x @or @attr 1=1016 y\"";
    // A lone quote leaves no words, and the query is then an empty string in both languages.
    QTest::newRow("nothing") << SearchRequest::Title << " \" " << "" << "";
}

void SearchTest::queries()
{
    QFETCH(SearchRequest::Kind, kind);
    QFETCH(QString, text);
    QFETCH(QString, pqf);
    QFETCH(QString, cql);
    QCOMPARE(pqfQuery({kind, text}), pqf);
    QCOMPARE(cqlQuery({kind, text}), cql);
}

void SearchTest::finds_data()
{
    QTest::addColumn<Protocol>("protocol");
    QTest::addColumn<SearchRequest::Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("title");  // of the first record
    const Protocol z = Protocol::Z3950, s = Protocol::Sru;
    const QString psalms = QStringLiteral("Four psalms : XXIII, XXXVI, LII, CXXI");
    const QString war = QStringLiteral("Война и мир : роман");
    QTest::newRow("isbn plain") << z << SearchRequest::Isbn << "0879832355" << 1 << psalms;
    QTest::newRow("isbn hyphens") << z << SearchRequest::Isbn << "0-87983-235-5" << 1 << psalms;
    QTest::newRow("isbn-13 of an isbn-10") << z << SearchRequest::Isbn << "978-0-87983-235-3" << 1 << psalms;
    // Our own record holds just the 13-digit number, so this row passes only if 5-389-06256-6 is
    // also sent as 978 + 538906256 + 6.
    QTest::newRow("isbn-10 of an isbn-13") << z << SearchRequest::Isbn << "5-389-06256-6" << 1 << war;
    QTest::newRow("isbn-13 qualified") << z << SearchRequest::Isbn << "9785389062566" << 1 << war;
    QTest::newRow("title") << z << SearchRequest::Title << "four psalms" << 1 << psalms;
    // The word "и" is left out on purpose: the words are joined by "and", so they need not stand
    // next to each other as a phrase.
    QTest::newRow("title cyrillic") << z << SearchRequest::Title << "Война мир" << 1 << war;
    QTest::newRow("author") << z << SearchRequest::Author << "Толстой" << 1 << war;
    // With two hits the title is that of the first record returned, so this row also depends on
    // the order in which the server gives them.
    QTest::newRow("author, two books") << z << SearchRequest::Author << "collins" << 2
                                       << QStringLiteral("How to program a computer");
    QTest::newRow("sru isbn") << s << SearchRequest::Isbn << "0-87983-235-5" << 1 << psalms;
    QTest::newRow("sru title") << s << SearchRequest::Title << "Война и мир" << 1 << war;
    QTest::newRow("sru author") << s << SearchRequest::Author << "collins" << 2 << QStringLiteral("How to program a computer");
}

void SearchTest::finds()
{
    QFETCH(Protocol, protocol);
    QFETCH(SearchRequest::Kind, kind);
    QFETCH(QString, text);
    QFETCH(int, total);
    QFETCH(QString, title);
    const SearchResult r = search(server(protocol), {kind, text});
    // The error goes first because a failed search would otherwise show up as a puzzling wrong
    // total, with the server's words lost.
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.join(QLatin1Char('\n'))));
    QCOMPARE(r.total, total);
    // All hits must have been fetched as well as counted. This check also guards records.first()
    // below: it leaves the function when the list is shorter than the row expects.
    QCOMPARE(r.records.size(), total);
    QCOMPARE(marc::toBook(r.records.first(), marc::Scheme::Marc21).title, title);
}

void SearchTest::noHits()
{
    // Ten zeros satisfy the ISBN-10 check, the weighted sum being 0, so the number itself is well
    // formed. Finding nothing counts as success: the error stays empty and the total is 0.
    const SearchResult r = search(server(), {SearchRequest::Isbn, QStringLiteral("0-00-000000-0")});
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.total, 0);
    QVERIFY(r.records.isEmpty());
}

void SearchTest::serverDown()
{
    // Listening without a port number makes the system pick a free one, which is then known to
    // have had no other listener.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();  // a port nobody listens on now
    Server s = server();
    s.address = QStringLiteral("127.0.0.1:%1/Default").arg(port);
    const SearchResult r = search(s, {SearchRequest::Isbn, QStringLiteral("0879832355")});
    // The wording matters here: a refused connection is reported as "недоступен", while a peer
    // that connects and stays silent gets the "не ответил" message checked in timeout().
    QVERIFY2(r.error.contains(QStringLiteral("недоступен")), qPrintable(r.error));
}

void SearchTest::timeout()
{
    // Accepts the connection (the kernel does) and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    Server s = server();
    s.address = QStringLiteral("127.0.0.1:%1/Default").arg(silent.serverPort());
    // The same number comes back in the message, as "за 1 с".
    s.timeoutSeconds = 1;
    QElapsedTimer t;
    t.start();
    const SearchResult r = search(s, {SearchRequest::Isbn, QStringLiteral("0879832355")});
    QVERIFY2(r.error.contains(QStringLiteral("не ответил за 1 с")), qPrintable(r.error));
    // A loose bound, ten times the limit, that tolerates a slow machine; timeoutBoundsTheWhole()
    // holds the search to a tighter one.
    QVERIFY(t.elapsed() < 10000);
}

namespace {

// A peer on loopback that answers every connection with `head`, then one
// more `drip` every 100 ms until it is stopped; its own thread, since the
// search blocks the test's.
class TricklingPeer {
public:
    // By the time the constructor returns the socket is listening and port() is known, so a client
    // may connect at once; the kernel queues it until the thread accepts.
    TricklingPeer(QByteArray head, QByteArray drip)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing the structure leaves the port at 0, which asks the system for a free one;
        // getsockname below reads back which one it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // The thread gets its own copies of head and drip but reaches m_listener and m_stop
        // through this, so the object must outlive it. The join in the destructor sees to that.
        m_thread = std::thread([this, head, drip] {
            // One accept, so one connection is served per peer. A negative result is what ends the
            // thread when the listener is shut down before anyone has connected.
            const int c = ::accept(m_listener, nullptr, nullptr);
            if (c < 0)
                return;
            ::send(c, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // Once the search gives up and closes its end, send fails and the loop ends.
                // MSG_NOSIGNAL turns that into a return value; without it SIGPIPE would kill the
                // test program.
                if (::send(c, drip.constData(), size_t(drip.size()), MSG_NOSIGNAL) < 0)
                    break;
            }
            ::close(c);
        });
    }
    ~TricklingPeer()
    {
        // The flag stops the drip loop and the shutdown wakes a thread still waiting in accept.
        // Both must come before the join, which would otherwise wait for ever.
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    // Atomic because the test's thread sets it while the peer's thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

void SearchTest::timeoutBoundsTheWhole_data()
{
    QTest::addColumn<int>("protocol");
    // The byte strings below are given with their lengths because they contain zero bytes: without
    // the 6 the head would end after three bytes, and the drip would be empty.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("drip");
    // A BER sequence promising 16 MB, sent a byte at a time.
    QTest::newRow("z39.50, a byte at a time") << int(Protocol::Z3950) << QByteArray("\x30\x84\x01\x00\x00\x00", 6)
                                              << QByteArray("\x00", 1);
    // Each drip is a complete chunk holding one space. The zero-length chunk that ends such a body
    // never comes, so the reply keeps making progress and is never finished.
    QTest::newRow("sru, chunked for ever") << int(Protocol::Sru)
                                           << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                                                         "Transfer-Encoding: chunked\r\n\r\n")
                                           << QByteArray("1\r\n \r\n");
}

void SearchTest::timeoutBoundsTheWhole()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, drip);
    TricklingPeer peer(head, drip);
    Server s = server();
    s.protocol = Protocol(protocol);
    s.address = QStringLiteral("tcp:127.0.0.1:%1/Default").arg(peer.port());
    s.timeoutSeconds = 1;
    QElapsedTimer t;
    t.start();
    const SearchResult r = search(s, {SearchRequest::Title, QStringLiteral("psalms")});
    QVERIFY2(r.error.contains(QStringLiteral("не ответил за 1 с")), qPrintable(r.error));
    // Data arrives every 100 ms, so a limit that started anew with each read would never run out.
    // Staying under 3 s with a limit of 1 s shows that it covers the whole exchange.
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
}

void SearchTest::diagnostic()
{
    Server s = server();
    s.address = m_peer.address(QStringLiteral("Nowhere"));
    const SearchResult r = search(s, {SearchRequest::Title, QStringLiteral("psalms")});
    // One Russian sentence with what to do, the server's own words below.
    const QStringList lines = r.error.split(QLatin1Char('\n'));
    // Checked before the lines are indexed, and it also holds the message to one sentence of ours
    // and one line from the server.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("На сервере %1 нет базы, указанной в адресе: проверьте адрес в списке серверов "
                                      "(«Серверы...»).").arg(s.name));
    QVERIFY2(lines[1].contains(QStringLiteral("109")), qPrintable(r.error));
}

void SearchTest::fetchCommand()
{
    const CatalogueFixture catalogue;
    const QString& name = catalogue.name;
    // Runs the fetch command on the test catalogue and returns its exit code. The password goes
    // through the environment, where the Firebird client looks for it, and both output streams are
    // joined so a check need not know which one a message went to.
    auto admin = [&](const QStringList& args, QString* out = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_PASSWORD"), TestDatabase::password());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SHELFWISE_ADMIN_BINARY), QStringList{QStringLiteral("fetch"), name} + args);
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    const QString tcp = QStringLiteral("tcp:") + m_peer.address();
    QString out;
    // The exit codes checked from here on are 0 for books added, 2 for a book already in the
    // catalogue, 3 for nothing found and 1 for a failed search.
    QCOMPARE(admin({"--server", tcp, "--isbn", "978-5-389-06256-6"}, &out), 0);
    QVERIFY2(out.contains(QStringLiteral("Война и мир")), qPrintable(out));
    // The same book by its 10-digit number: it must be recognised although the record came in with
    // the 13-digit one.
    QCOMPARE(admin({"--server", tcp, "--isbn", "5389062566"}, &out), 2);
    QCOMPARE(admin({"--server", tcp, "--author", "collins", "--all"}, &out), 0);
    QCOMPARE(admin({"--server", tcp, "--isbn", "0-00-000000-0"}, &out), 3);
    // SRU takes the same documented server form.
    QCOMPARE(admin({"--server", tcp, "--sru", "--isbn", "5389062566"}, &out), 2);
    QVERIFY2(out.contains(QStringLiteral("Уже в каталоге")), qPrintable(out));
    QCOMPARE(admin({"--server", m_peer.address(QStringLiteral("Nowhere")), "--title", "x"}, &out), 1);
    QVERIFY2(out.contains(QStringLiteral("109")), qPrintable(out));

    {
        dbkit::Session db(name, TestDatabase::options());
        const QList<QVariantList> rows = db.select(
            "select b.NAME_BOOK, a.AUTOR, p.PUBLISHING_HOUSE, i.ISBN from T_BOOKS b "
            "join T_AUTORS_BOOK ab on ab.CODE_BOOK = b.CODE_BOOK join T_AUTORS a on a.CODE_AUTOR = ab.CODE_AUTOR "
            "join T_PUBLISHING_HOUSE p on p.CODE_PUBLISHING = b.CODE_PUBLISHING "
            "join T_BOOK_ISBN i on i.CODE_BOOK = b.CODE_BOOK");
        // Guards rows[0] below. The joins are inner ones, so a book lacking an author, publisher
        // or ISBN would not appear at all.
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows[0].value(0).toString(), QStringLiteral("Война и мир : роман"));
        QCOMPARE(rows[0].value(1).toString(), QStringLiteral("Толстой, Лев Николаевич"));
        QCOMPARE(rows[0].value(2).toString(), QStringLiteral("Азбука"));
        // Stored without hyphens and without the "(т. 1)" that follows the number in the record.
        QCOMPARE(rows[0].value(3).toString(), QStringLiteral("9785389062566"));
        // One book from the first call and two from --all; the repeated, empty and failed calls
        // must add nothing.
        QCOMPARE(db.scalar("select count(*) from T_BOOKS").toInt(), 3);
    }
}

QTEST_GUILESS_MAIN(SearchTest)
#include "tst_search.moc"
