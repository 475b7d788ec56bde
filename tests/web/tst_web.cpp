// shelfwise-web on a real catalogue (the demo library and one imported
// record with an ISBN), as its clients meet it: pages in headless Chromium
// whose results are FIND_BOOKS's, the JSON of the same searches and of the
// composite filter, yaz-client and xmllint on /sru, the program's own
// `fetch --sru` taking a record from it, and hostile requests and a burst,
// all answered 4xx without harm.

#include "TestDatabase.h"

#include "data/DM.h"
#include "data/SearchFilter.h"
#include "dbkit/Database.h"
#include "dbkit/ParsedSql.h"
#include "dbkit/Query.h"
#include "dbkit/Transaction.h"
#include "marc/RecordFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// The quick finds the pages are checked with: every kind of list a
// criterion reads, and a pattern common enough for several pages.
struct FindCase {
    // Names the test row and is also the key into m_expected, so it must be unique: a second case
    // with the same tag would replace the first one's expected codes.
    const char* tag;
    int crit;
    // UTF-8 text as a reader would type it. It goes to the server unchanged, but through
    // upperPattern when FIND_BOOKS is asked directly.
    const char* pattern;
};
// searchPage_data picks some of these by the text of their tags, so renaming one there too is
// needed or its browser check silently disappears.
const FindCase kFinds[] = {
    {"title, several pages", 0, "а"},
    {"title", 0, "мат"},
    {"publisher", 1, "наука"},
    {"year", 3, "19"},
    {"author", 4, "ов"},
    {"inventory number", 6, "И-0011"},
    {"heading", 7, "мат"},
    {"series", 8, "библиотека"},
    {"author sign", 9, "А"},
    {"nothing", 0, "щщщщ"},
    {"sql as text", 0, "'; DROP TABLE T_BOOKS; --"},
};

// Written with hyphens on purpose of the checks: pages and tables are expected to give it back as
// 9785389062566, and searches must find it in this form.
const char kIsbn[] = "978-5-389-06256-6";

// Drops order and repeats, for comparisons where only the set of books matters.
QSet<int> codesOf(const QList<int>& list)
{
    return QSet<int>(list.begin(), list.end());
}

// A status of 0 means that no complete header arrived: the connection failed, closed early or
// timed out.
struct Reply {
    int status = 0;
    QByteArray headers;
    QByteArray body;
};

// Reads one response from `socket`: the status line and headers, then the
// body by its length (or to the end of the connection).
Reply readReply(QTcpSocket& socket, int timeoutMs = 10000)
{
    Reply r;
    QByteArray data;
    QElapsedTimer t;
    t.start();
    // Gathers data until the blank line that ends the headers, however the response is cut into
    // packets.
    qsizetype headerEnd = -1;
    while ((headerEnd = data.indexOf("\r\n\r\n")) < 0) {
        // A second of silence isn't the end by itself. Reading stops only when the socket is also
        // no longer connected, or when the whole time is used up.
        if (t.elapsed() > timeoutMs || (!socket.waitForReadyRead(1000) && socket.state() != QAbstractSocket::ConnectedState))
            break;
        data += socket.readAll();
    }
    if (headerEnd < 0)
        return r;
    r.headers = data.left(headerEnd);
    // "HTTP/1.1 200 OK" splits into three words and the second is the status. A line without a
    // second word gives 0.
    const QList<QByteArray> status = r.headers.split('\n').first().split(' ');
    r.status = status.size() > 1 ? status[1].toInt() : 0;
    // Stays -1 when the response states no length, which makes the body loop below read until the
    // connection closes.
    qsizetype length = -1;
    for (const QByteArray& h : r.headers.split('\n'))
        if (h.toLower().startsWith("content-length:"))
            length = h.mid(15).trimmed().toLongLong();
    // Part of the body may have arrived with the headers. The 4 skips the blank line's CR LF CR
    // LF.
    r.body = data.mid(headerEnd + 4);
    // Stopping at the stated length lets a connection that stays open be used again, as burst()
    // does. Bytes beyond the length would end up in this body, so a caller sends the next request
    // only after reading the reply.
    while ((length < 0 || r.body.size() < length) && t.elapsed() < timeoutMs) {
        if (!socket.waitForReadyRead(1000) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        r.body += socket.readAll();
    }
    return r;
}

} // namespace

// Compares what a running server answers with what the catalogue itself says. initTestCase builds
// the catalogue, reads the expected results straight from it and only then starts the server. The
// tests reach the server through get(), a browser or outside clients, and share its process, port
// and request allowance. cleanupTestCase stops it and counts the books again.
class WebTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchPage_data();
    void searchPage();
    void json_data();
    void json();
    void advancedSearch();
    void bookPage();
    void sruWithYaz();
    void sruRecords_data();
    void sruRecords();
    void fetchFromOurServer();
    void hostile_data();
    void hostile();
    // Stays last, since Qt Test runs the slots in the order of their declaration and this one uses
    // up the allowance the other tests need.
    void burst();

private:
    Reply get(const QByteArray& target, const QByteArray& method = "GET", const QByteArray& body = {});
    QString browser(const QString& target);
    QList<int> pageCodes(const QString& dom) const;
    void startServer();
    int bookCount();

    // The catalogue the server works on. fetchFromOurServer fills a second one of its own.
    QString m_name;
    // Holds the file to import, the browser's profile and the last SRU answer, and is removed with
    // the test object.
    QTemporaryDir m_dir;
    QProcess m_server;
    // Known only after startServer has read it from the server's output.
    quint16 m_port = 0;
    QHash<QString, QList<int>> m_expected;  // FIND_BOOKS per case tag
    QList<int> m_expectedAdvanced;
    // Code of the imported book, the only one in the catalogue with an ISBN.
    int m_isbnBook = 0;
    // Number of books before the server starts, compared with the count after it has stopped.
    int m_books = 0;
};

// The order of the steps matters: create, import, read the expected results, close the catalogue,
// start the server. An import after the reading would make the expected lists stale.
void WebTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_name = TestDatabase::reserve(QStringLiteral("web"));
    // Stays empty for an embedded catalogue, so the same command lines serve both kinds.
    QStringList login;
    if (TestDatabase::onServer())
        login << QStringLiteral("--user") << QStringLiteral("SYSDBA") << QStringLiteral("--password")
              << TestDatabase::password();
    QProcess admin;
    admin.start(QStringLiteral(SHELFWISE_ADMIN_BINARY), QStringList{QStringLiteral("create"), m_name, QStringLiteral("--demo")} + login);
    QVERIFY(admin.waitForFinished(120000));
    QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());

    // A book that came as a MARC record keeps its ISBN: the one SRU and
    // fetch look for.
    const QString file = m_dir.filePath(QStringLiteral("own.xml"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        marc::Record r;
        r.leader = QStringLiteral("00000nam a2200000 a 4500");
        r.addControl(QStringLiteral("001"), QStringLiteral("own-1"));
        r.addData(QStringLiteral("020")).subfields = {{u'a', QString::fromLatin1(kIsbn)}};
        r.addData(QStringLiteral("100"), u'1').subfields = {{u'a', QStringLiteral("Толстой, Лев Николаевич")}};
        // The colon at the end belongs to the subfield. sruWithYaz looks for it there, so it shows
        // that the punctuation survives import and export.
        r.addData(QStringLiteral("245"), u'1', u'0').subfields = {{u'a', QStringLiteral("Война и мир :")},
                                                                  {u'b', QStringLiteral("роман")}};
        r.addData(QStringLiteral("260")).subfields = {{u'a', QStringLiteral("Санкт-Петербург :")},
                                                      {u'b', QStringLiteral("Азбука,")},
                                                      {u'c', QStringLiteral("2014")}};
        r.addData(QStringLiteral("300")).subfields = {{u'a', QStringLiteral("1248 с.")}};
        // Declared after the file, so it is destroyed before it. Both are gone at the closing
        // brace, and the import below reads a finished file.
        marc::RecordWriter writer(f, marc::Format::MarcXml, marc::Scheme::Marc21);
        writer.write(r);
    }
    admin.start(QStringLiteral(SHELFWISE_ADMIN_BINARY), QStringList{QStringLiteral("import"), m_name, file} + login);
    QVERIFY(admin.waitForFinished(60000));
    QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());

    // What the catalogue itself answers, read before the server attaches:
    // an embedded catalogue takes one process at a time.
    {
        dbkit::Database db;
        dbkit::Transaction tr(&db);
        TestDatabase::connect(db, m_name);
        tr.start();
        // Runs one statement and returns its first column as integers, in the order of the rows. A
        // count comes back as a list of one number, which is why the callers below can take
        // first().
        auto codes = [&](const QString& sql, const QVariantMap& params) {
            dbkit::Query q;
            q.setDatabase(&db);
            q.setSql(sql);
            for (auto it = params.begin(); it != params.end(); ++it)
                q.setParam(it.key(), it.value());
            q.open();
            // Brings in all the rows, because the loop below runs over the fetched ones only.
            q.fetchAll();
            QList<int> out;
            for (int i = 0; i < q.fetchedRowCount(); ++i)
                out << q.value(i, q.fields().first()).toInt();
            q.close();
            return out;
        };
        // The rows are kept as the procedure returns them, repeats included. The tests remove the
        // repeats themselves, keeping the first place of each book.
        for (const FindCase& c : kFinds)
            m_expected.insert(QString::fromUtf8(c.tag),
                              codes(QStringLiteral("select Q_CODE_BOOK from FIND_BOOKS(:crit, :fin)"),
                                    {{QStringLiteral("crit"), c.crit},
                                     {QStringLiteral("fin"), upperPattern(QString::fromUtf8(c.pattern))}}));
        // The same search as the address author=ов, from=1990, to=2010 in advancedSearch. A change
        // to one has to be made in the other.
        const data::BoundStatement s = data::searchStatement(
            QString(), {data::SearchTerm::found(data::kByAuthor, {QStringLiteral("ов")}),
                        data::SearchTerm::yearRange(QStringLiteral("1990"), data::YearOperator::GreaterOrEqual,
                                                    data::YearConnective::And, data::YearOperator::LessOrEqual,
                                                    QStringLiteral("2010"))});
        m_expectedAdvanced = codes(s.sql, s.params);
        const QList<int> isbn = codes(QStringLiteral("select CODE_BOOK from T_BOOK_ISBN"), {});
        // One row proves two things: the import kept its ISBN, and the demo library brings none
        // that could confuse the ISBN searches.
        QCOMPARE(isbn.size(), 1);
        m_isbnBook = isbn.first();
        m_books = codes(QStringLiteral("select count(*) from T_BOOKS"), {}).first();
        tr.commit();
        db.close();
    }
    // The paging tests need a list longer than the hundred books the server counts whole. Without
    // this check a smaller demo library would leave those branches untested.
    QVERIFY(m_expected.value(QStringLiteral("title, several pages")).size() > 100);
    QVERIFY(!m_expectedAdvanced.isEmpty());
    startServer();
}

// Port 0 lets the system choose a free port, so the real number has to be read from the address
// the server prints.
void WebTest::startServer()
{
    // burst() depends on the rate given here: a much higher one would let too many of its requests
    // through.
    QStringList args{m_name, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--threads"),
                     QStringLiteral("3"), QStringLiteral("--rate"), QStringLiteral("200"),
                     QStringLiteral("--stop-after"), QStringLiteral("280")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (TestDatabase::onServer()) {
        args << QStringLiteral("--user") << QStringLiteral("SYSDBA");
        // The server gets its password through the environment, while the admin tool is given it
        // as an argument.
        env.insert(QStringLiteral("ISC_PASSWORD"), TestDatabase::password());
    }
    m_server.setProcessEnvironment(env);
    // Standard output is searched for the address, and standard error is kept apart to explain a
    // failed start.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start(QStringLiteral(SHELFWISE_WEB_BINARY), args);
    QVERIFY(m_server.waitForStarted());
    const QRegularExpression listening(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // The address may arrive in pieces, so the whole output so far is matched each time. The loop
    // ends with a match, when the server exits, or after 30 seconds.
    while (t.elapsed() < 30000 && !listening.match(QString::fromUtf8(out)).hasMatch()) {
        if (m_server.state() != QProcess::Running)
            break;
        m_server.waitForReadyRead(500);
        out += m_server.readAllStandardOutput();
    }
    const QRegularExpressionMatch m = listening.match(QString::fromUtf8(out));
    QVERIFY2(m.hasMatch(), (out + m_server.readAllStandardError()).constData());
    m_port = quint16(m.captured(1).toUInt());
}

// Opens a connection of its own, so with an embedded catalogue it may be called only while the
// server is not running.
int WebTest::bookCount()
{
    dbkit::Database db;
    dbkit::Transaction tr(&db);
    TestDatabase::connect(db, m_name);
    tr.start();
    dbkit::Query q;
    q.setDatabase(&db);
    q.setSql(QStringLiteral("select count(*) from T_BOOKS"));
    q.open();
    const int n = q.value(0, q.fields().first()).toInt();
    q.close();
    tr.commit();
    db.close();
    return n;
}

void WebTest::cleanupTestCase()
{
    // A server that has already ended skips these checks, but the books are still counted.
    if (m_server.state() == QProcess::Running) {
        m_server.terminate();
        QVERIFY(m_server.waitForFinished(20000));
        // Being asked to terminate must lead to an orderly exit with code 0, not to death by the
        // signal.
        QCOMPARE(m_server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_server.exitCode(), 0);
    }
    // Nothing a request said reached the catalogue.
    QCOMPARE(bookCount(), m_books);
}

// Sends one request on a fresh connection and returns the reply, or one with status 0 if it can't
// connect. The target is sent byte for byte: callers encode what needs it, and hostile() relies on
// malformed text going out as it is.
Reply WebTest::get(const QByteArray& target, const QByteArray& method, const QByteArray& body)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(5000))
        return {};
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port)
        + "\r\nConnection: close\r\n";
    // The length is stated only for a body, so a plain GET carries no such header.
    if (!body.isEmpty())
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(request + "\r\n" + body);
    socket.waitForBytesWritten(5000);
    return readReply(socket);
}

// Returns the page as the browser serialises it after parsing, not the bytes the server sent, so
// expected texts must follow the browser's spelling of attributes. On a timeout the result is
// empty, and the caller's first check fails.
QString WebTest::browser(const QString& target)
{
    QProcess chromium;
    chromium.start(QStringLiteral("chromium"),
                   {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                    QStringLiteral("--user-data-dir=") + m_dir.filePath(QStringLiteral("chromium")),
                    QStringLiteral("--dump-dom"), QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(target)});
    if (!chromium.waitForFinished(60000)) {
        chromium.kill();
        chromium.waitForFinished();
        return {};
    }
    return QString::fromUtf8(chromium.readAllStandardOutput());
}

// Takes the codes from the headings that link to a book, in page order: a heading linking to
// /book/12 gives 12. Links to books elsewhere on the page aren't counted.
QList<int> WebTest::pageCodes(const QString& dom) const
{
    QList<int> codes;
    static const QRegularExpression link(QStringLiteral("<h3><a href=\"/book/(\\d+)\">"));
    for (const QRegularExpressionMatch& m : link.globalMatch(dom))
        codes << m.captured(1).toInt();
    return codes;
}

// Each page costs a browser start, so only four cases go this way; json_data runs them all.
void WebTest::searchPage_data()
{
    QTest::addColumn<int>("crit");
    QTest::addColumn<QString>("pattern");
    for (const FindCase& c : kFinds)
        if (QByteArray(c.tag) == "title, several pages" || QByteArray(c.tag) == "author"
            || QByteArray(c.tag) == "inventory number" || QByteArray(c.tag) == "nothing")
            QTest::newRow(c.tag) << c.crit << QString::fromUtf8(c.pattern);
}

void WebTest::searchPage()
{
    QFETCH(int, crit);
    QFETCH(QString, pattern);
    const QList<int> expected = m_expected.value(QString::fromUtf8(QTest::currentDataTag()));
    // The reader follows the pages by their links, as a search is a link.
    QString target = QStringLiteral("/?q=%1&crit=%2").arg(QString::fromLatin1(QUrl::toPercentEncoding(pattern))).arg(crit);
    QList<int> shown;
    int pages = 0;
    // The limit of 10 pages ends the test even if a page keeps offering a next one.
    while (!target.isEmpty() && pages < 10) {
        const QString dom = browser(target);
        QVERIFY2(dom.contains(QStringLiteral("<h1>Поиск в каталоге</h1>")), qPrintable(dom.left(500)));
        // The form keeps what was searched.
        QVERIFY(dom.contains(QStringLiteral("value=\"%1\"").arg(pattern.toHtmlEscaped())));
        // The browser writes the bare attribute as selected="", so that spelling is the one to
        // look for.
        QVERIFY(dom.contains(QStringLiteral("<option value=\"%1\" selected=\"\">").arg(crit)));
        const QList<int> codes = pageCodes(dom);
        QVERIFY(codes.size() <= 20);
        shown += codes;
        ++pages;
        static const QRegularExpression next(QStringLiteral("<a href=\"([^\"]+)\" rel=\"next\">"));
        const QRegularExpressionMatch m = next.match(dom);
        // The link is read from markup, where an ampersand stands as &amp;. It has to be turned
        // back before it can serve as an address.
        target = m.hasMatch() ? m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")) : QString();
        if (expected.isEmpty())
            QVERIFY(dom.contains(QStringLiteral("Ничего не найдено")));
    }
    // Rounds up to pages of 20: 41 books give (41 + 19) / 20 = 3. No books give 0, raised to 1,
    // since an empty result still has its page. Only different books count, as a repeated one is
    // shown once.
    QCOMPARE(pages, std::max<qsizetype>(1, (codesOf(expected).size() + 19) / 20));
    QList<int> distinct;  // the desk's order, each book once
    for (int code : expected)
        if (!distinct.contains(code))
            distinct << code;
    QCOMPARE(shown, distinct);
}

void WebTest::json_data()
{
    QTest::addColumn<int>("crit");
    QTest::addColumn<QString>("pattern");
    for (const FindCase& c : kFinds)
        QTest::newRow(c.tag) << c.crit << QString::fromUtf8(c.pattern);
}

// Walks the pages as long as the answer promises a next one, then compares the joined list with
// the catalogue's own, order included.
void WebTest::json()
{
    QFETCH(int, crit);
    QFETCH(QString, pattern);
    const QList<int> expected = m_expected.value(QString::fromUtf8(QTest::currentDataTag()));
    // The desk's order, each book once, page after page while there is a
    // next one.
    QList<int> distinct;
    for (int code : expected)
        if (!distinct.contains(code))
            distinct << code;
    QList<int> shown;
    bool next = true;
    for (int page = 1; next && page <= 60; ++page) {
        const Reply r = get("/json?q=" + QUrl::toPercentEncoding(pattern) + "&crit=" + QByteArray::number(crit)
                            + "&page=" + QByteArray::number(page));
        QCOMPARE(r.status, 200);
        QVERIFY(r.headers.contains("application/json"));
        const QJsonObject o = QJsonDocument::fromJson(r.body).object();
        // A list of up to a hundred is counted whole; a longer one is "more".
        const bool more = o.value(QStringLiteral("more")).toBool();
        // With 130 books, pages 1 to 5 compare with 100 and page 6 with 120, so all six say
        // "more". Page 7 compares with 140, says no, and must then give the exact 130.
        QCOMPARE(more, distinct.size() > std::max(100, page * 20));
        if (!more)
            QCOMPARE(o.value(QStringLiteral("found")).toInt(), int(distinct.size()));
        // Independent of "more", which speaks of the count. With 45 books the count is exact from
        // page 1, yet pages 1 and 2 still have a next one.
        next = o.value(QStringLiteral("next")).toBool();
        for (const QJsonValue& b : o.value(QStringLiteral("books")).toArray())
            shown << b.toObject().value(QStringLiteral("code")).toInt();
    }
    QCOMPARE(shown, distinct);
}

void WebTest::advancedSearch()
{
    // Kept encoded, so the same bytes serve the JSON address and the browser's.
    const QByteArray query = "author=" + QUrl::toPercentEncoding(QStringLiteral("ов")) + "&from=1990&to=2010";
    const Reply r = get("/json?" + query);
    QCOMPARE(r.status, 200);
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    QCOMPARE(o.value(QStringLiteral("found")).toInt(), int(m_expectedAdvanced.size()));
    // Up to a hundred the count is exact. A longer result would make the comparison of "found"
    // above meaningless.
    QVERIFY(m_expectedAdvanced.size() <= 100);
    QList<int> shown;
    for (int page = 1; page <= o.value(QStringLiteral("pages")).toInt(); ++page)
        for (const QJsonValue& b : QJsonDocument::fromJson(get("/json?" + query + "&page=" + QByteArray::number(page)).body)
                                       .object()
                                       .value(QStringLiteral("books"))
                                       .toArray()) {
            shown << b.toObject().value(QStringLiteral("code")).toInt();
            const int year = b.toObject().value(QStringLiteral("year")).toInt();
            // Checks the filter on the books themselves, both end years included, and not only
            // against the statement that gave the expected list.
            QVERIFY2(year >= 1990 && year <= 2010, qPrintable(QString::number(year)));
        }
    // Compared as sets: the expected codes come from a bare statement, whose order needn't be that
    // of the pages.
    QCOMPARE(codesOf(shown), codesOf(m_expectedAdvanced));

    // The form in the browser: labelled fields holding what was asked, the
    // same books, and a year that is not one explained.
    const QString dom = browser(QStringLiteral("/advanced?") + QString::fromLatin1(query));
    QVERIFY(dom.contains(QStringLiteral("<h1>Расширенный поиск</h1>")));
    QVERIFY(dom.contains(QStringLiteral("<label for=\"author\">Автор</label>")));
    // One literal string, so the order of the attributes counts as well as their values.
    QVERIFY(dom.contains(QStringLiteral("id=\"author\" name=\"author\" type=\"text\" maxlength=\"250\" value=\"ов\"")));
    // Only the first page is loaded, and it holds 20 books at the most.
    QCOMPARE(codesOf(pageCodes(dom)).size(), std::min<qsizetype>(20, m_expectedAdvanced.size()));
    // A year with a letter in it must be refused with an explanation, not dropped from the filter.
    const Reply bad = get("/advanced?from=19x0");
    QCOMPARE(bad.status, 400);
    QVERIFY(QString::fromUtf8(bad.body).contains(QStringLiteral("Год записывается цифрами")));
}

// Reads the imported book for the fields that came with its record, and a demo book for those that
// belong to copies on the shelf.
void WebTest::bookPage()
{
    const QString dom = browser(QStringLiteral("/book/%1").arg(m_isbnBook));
    QVERIFY(dom.contains(QStringLiteral("<h1>Война и мир : роман</h1>")) || dom.contains(QStringLiteral("<h1>Война и мир")));
    QVERIFY(dom.contains(QStringLiteral("Толстой")));
    QVERIFY(dom.contains(QStringLiteral("Азбука")));
    QVERIFY(dom.contains(QStringLiteral("2014")));
    // The record had hyphens in the number; the page shows the thirteen digits alone.
    QVERIFY(dom.contains(QStringLiteral("9785389062566")));
    // A demo book with copies: its inventory numbers and shelf mark; none of
    // the desk's own records (entry date, attached files) on the page.
    const QString first = browser(QStringLiteral("/book/1"));
    QVERIFY(first.contains(QStringLiteral("Инвентарные номера")));
    QVERIFY(first.contains(QStringLiteral("<dt>Авторский знак</dt>")));
    QVERIFY(!first.contains(QStringLiteral("Basa")));
    QVERIFY(!first.contains(QStringLiteral("NAME_DIR")));
    // A code no book has and a negative one get the same answer, so neither counts as a malformed
    // request.
    QCOMPARE(get("/book/999999").status, 404);
    QCOMPARE(get("/book/-1").status, 404);
}

// Gives an independent client its whole session at once and reads the output after it has quit.
// Two searches must succeed, and the third must be refused without ending the session.
void WebTest::sruWithYaz()
{
    QProcess yaz;
    yaz.start(QStringLiteral("yaz-client"), {QStringLiteral("http://127.0.0.1:%1/sru").arg(m_port)});
    QVERIFY(yaz.waitForStarted());
    yaz.write(QStringLiteral("sru get 1.2\nexplain\nfind bath.isbn=%1\nshow 1\nfind dc.title all \"война мир\"\nshow 1\n"
                             "find title=x or 1=1\nquit\n")
                  .arg(QString::fromLatin1(kIsbn))
                  .toUtf8());
    // Marks the end of the input, so the client can't wait for more commands.
    yaz.closeWriteChannel();
    QVERIFY(yaz.waitForFinished(30000));
    const QString out = QString::fromUtf8(yaz.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("<explain xmlns=\"http://explain.z3950.org/dtd/2.0/\">")), qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("<name set=\"bath\">isbn</name>")));
    // Both searches find the one book (yaz-client repeats the count with each record shown).
    QCOMPARE(out.count(QStringLiteral("Number of hits: 0")), 1);  // the refused query only
    QVERIFY(out.count(QStringLiteral("Number of hits: 1")) >= 2);
    // One for each "show 1", after the search by ISBN and after the one by title words.
    QCOMPARE(out.count(QStringLiteral("<subfield code=\"a\">Война и мир :</subfield>")), 2);
    // The same code CqlTest expects for this query, here carried through the server to the client.
    QVERIFY(out.contains(QStringLiteral("SRW diagnostic info:srw/diagnostic/1/16")));
}

void WebTest::sruRecords_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contains");
    // The encoding turns the inner equals sign into %3D, so it stays part of the CQL and isn't
    // taken for a separator of the address.
    const QByteArray isbn = "query=" + QUrl::toPercentEncoding(QStringLiteral("bath.isbn=") + QString::fromLatin1(kIsbn));
    QTest::newRow("marcxml") << "operation=searchRetrieve&version=1.2&" + isbn + "&recordSchema=marcxml" << 200
                             << "<record xmlns=\"http://www.loc.gov/MARC21/slim\">";
    // The same stored book in another scheme: its title is expected in field 200, where the
    // imported record had it in 245.
    QTest::newRow("rusmarc") << "operation=searchRetrieve&version=1.2&" + isbn + "&recordSchema=rusmarc" << 200
                             << "<datafield tag=\"200\"";
    QTest::newRow("dublin core") << "operation=searchRetrieve&version=1.2&" + isbn + "&recordSchema=dc" << 200
                                 << "<dc:creator>Толстой, Лев Николаевич</dc:creator>";
    // With string packing the record travels as escaped text inside the answer, so its opening
    // bracket appears as an entity.
    QTest::newRow("as a string") << "operation=searchRetrieve&" + isbn + "&recordPacking=string" << 200
                                 << "&lt;record xmlns=";
    QTest::newRow("any and not") << "operation=searchRetrieve&query=" + QUrl::toPercentEncoding(QStringLiteral("мир not толстой"))
                                 << 200 << "<zs:numberOfRecords>";
    // The query is title=а. Positions count from 1 through the whole result, so the first record
    // of this part is number 11, not 1.
    QTest::newRow("second page of titles") << QByteArray("operation=searchRetrieve&query=title%3D%D0%B0&startRecord=11&maximumRecords=5")
                                           << 200 << "<zs:recordPosition>11</zs:recordPosition>";
    QTest::newRow("explain") << QByteArray("operation=explain&version=1.2") << 200 << "<zs:explainResponse";
    QTest::newRow("unknown schema") << QByteArray("operation=searchRetrieve&query=x&recordSchema=opac") << 400
                                    << "info:srw/diagnostic/1/66";
    QTest::newRow("version 2.0") << QByteArray("operation=searchRetrieve&query=x&version=2.0") << 400
                                 << "info:srw/diagnostic/1/5";
    QTest::newRow("scan") << QByteArray("operation=scan&scanClause=x") << 400 << "info:srw/diagnostic/1/4";
    // The ISBN finds one record, so a start at 5 lies past the end and is an error, not an empty
    // list.
    QTest::newRow("start past the end") << "operation=searchRetrieve&" + isbn + "&startRecord=5" << 400
                                        << "info:srw/diagnostic/1/61";
    // A lone mask as the term is refused with a diagnostic and never returns the whole catalogue.
    QTest::newRow("a term everything matches") << QByteArray("operation=searchRetrieve&query=title%3D%22*%22") << 400
                                               << "info:srw/diagnostic/1/60";
}

void WebTest::sruRecords()
{
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QFETCH(QString, contains);
    const Reply r = get("/sru?" + query);
    QCOMPARE(r.status, status);
    // Holds for the refused rows as well: a client gets its diagnostic as XML even with status
    // 400.
    QVERIFY(r.headers.contains("text/xml"));
    QVERIFY2(QString::fromUtf8(r.body).contains(contains), r.body.left(2000).constData());
    // Every answer is well-formed XML, diagnostics too.
    const QString file = m_dir.filePath(QStringLiteral("sru.xml"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(r.body);
    // The file has to be closed before xmllint, a separate process, reads it.
    f.close();
    QProcess xmllint;
    // With --noout it only parses, so the exit code tells whether the XML is well formed.
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    QVERIFY(xmllint.waitForFinished(20000));
    QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
}

// Closes the circle: the program's own client asks the server for the ISBN and stores the answer
// in a second, empty catalogue. That needs a name of its own, as the first catalogue is in use by
// the server.
void WebTest::fetchFromOurServer()
{
    const QString target = TestDatabase::reserve(QStringLiteral("webfetch"));
    QStringList login;
    if (TestDatabase::onServer())
        login << QStringLiteral("--user") << QStringLiteral("SYSDBA") << QStringLiteral("--password")
              << TestDatabase::password();
    QProcess admin;
    admin.start(QStringLiteral(SHELFWISE_ADMIN_BINARY), QStringList{QStringLiteral("create"), target} + login);
    QVERIFY(admin.waitForFinished(60000));
    QCOMPARE(admin.exitCode(), 0);
    admin.start(QStringLiteral(SHELFWISE_ADMIN_BINARY),
                QStringList{QStringLiteral("fetch"), target, QStringLiteral("--server"),
                            QStringLiteral("127.0.0.1:%1/sru").arg(m_port), QStringLiteral("--sru"),
                            QStringLiteral("--isbn"), QString::fromLatin1(kIsbn), QStringLiteral("--timeout"),
                            QStringLiteral("10")}
                    + login);
    QVERIFY(admin.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(admin.readAllStandardOutput());
    QVERIFY2(admin.exitCode() == 0, qPrintable(out + QString::fromLocal8Bit(admin.readAllStandardError())));
    // The exit code alone doesn't show that a record was stored, so the message is checked, and
    // then the table itself.
    QVERIFY(out.contains(QStringLiteral("Внесено в каталог")));

    dbkit::Database db;
    dbkit::Transaction tr(&db);
    TestDatabase::connect(db, target);
    tr.start();
    dbkit::Query q;
    q.setDatabase(&db);
    // The join leaves only books with an ISBN. The new catalogue was made without the demo
    // library, so the single row must be the fetched book.
    q.setSql(QStringLiteral("select b.NAME_BOOK, i.ISBN13 from T_BOOKS b join T_BOOK_ISBN i on i.CODE_BOOK = b.CODE_BOOK"));
    q.open();
    q.fetchAll();
    QCOMPARE(q.fetchedRowCount(), 1);
    QVERIFY(q.value(0, QStringLiteral("NAME_BOOK")).toString().startsWith(QStringLiteral("Война и мир")));
    QCOMPARE(q.value(0, QStringLiteral("ISBN13")).toString(), QStringLiteral("9785389062566"));
    q.close();
    tr.commit();
    db.close();
    // Comes after the connection is closed, since a catalogue in use can't be dropped.
    TestDatabase::drop(target);
}

void WebTest::hostile_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contains");
    const QString broken = QStringLiteral("Адрес страницы искажён");
    QTest::newRow("huge target") << QByteArray("GET") << "/?q=" + QByteArray(40000, 'a') << QByteArray() << 413
                                 << QStringLiteral("Слишком большой запрос");
    // A small POST gets 405 further down, but this one gets 413: its size is judged before its
    // method.
    QTest::newRow("huge body") << QByteArray("POST") << QByteArray("/") << QByteArray(200000, 'x') << 413
                               << QStringLiteral("Слишком большой запрос");
    QTest::newRow("bad escape") << QByteArray("GET") << QByteArray("/?q=%zz") << QByteArray() << 400 << broken;
    QTest::newRow("cut escape") << QByteArray("GET") << QByteArray("/?q=ab%4") << QByteArray() << 400 << broken;
    // A bad escape in the path is refused as a malformed address before any book is looked for.
    QTest::newRow("escape in the path") << QByteArray("GET") << QByteArray("/book/%g1") << QByteArray() << 400 << broken;
    QTest::newRow("not utf-8") << QByteArray("GET") << QByteArray("/?q=%C3%28") << QByteArray() << 400 << broken;
    QTest::newRow("nul") << QByteArray("GET") << QByteArray("/?q=a%00b") << QByteArray() << 400 << broken;
    // These two bytes are valid UTF-8 for the letter а, but they aren't percent-encoded, and that
    // alone makes the address malformed.
    QTest::newRow("raw bytes") << QByteArray("GET") << QByteArray("/?q=\xd0\xb0") << QByteArray() << 400 << broken;
    // One letter past the limit of 250 that the message names.
    QTest::newRow("pattern over 250") << QByteArray("GET") << "/?q=" + QByteArray(251, 'a') << QByteArray() << 400
                                      << QStringLiteral("не больше 250 знаков");
    QTest::newRow("criterion out of range") << QByteArray("GET") << QByteArray("/?q=a&crit=14") << QByteArray() << 400
                                            << QStringLiteral("Неверный запрос");
    QTest::newRow("page not a number") << QByteArray("GET") << QByteArray("/?q=a&page=1;DROP") << QByteArray() << 400
                                       << QStringLiteral("Неверный запрос");
    QTest::newRow("a write") << QByteArray("POST") << QByteArray("/?q=a") << QByteArray("q=b") << 405
                             << QStringLiteral("только для просмотра");
    QTest::newRow("delete") << QByteArray("DELETE") << QByteArray("/book/1") << QByteArray() << 405
                            << QStringLiteral("только для просмотра");
    // The escapes are valid and decode to a path with slashes and dots. It names no page, so the
    // answer is 404 and not 400.
    QTest::newRow("traversal") << QByteArray("GET") << QByteArray("/book/..%2F..%2Fetc%2Fpasswd") << QByteArray()
                               << 404 << QStringLiteral("Страница не найдена");
    QTest::newRow("cql or 1=1") << QByteArray("GET") << QByteArray("/sru?query=title%3Dx%20or%201%3D1") << QByteArray()
                                << 400 << QStringLiteral("info:srw/diagnostic/1/16");
    // Decoded, the query is title="x") or (" with a stray parenthesis and an open quote. Either
    // fault may be reported first, so the expected text stops before the diagnostic's number.
    QTest::newRow("cql breaking out of a quote") << QByteArray("GET")
                                                 << QByteArray("/sru?query=title%3D%22x%22%29%20or%20%28%22")
                                                 << QByteArray() << 400 << QStringLiteral("info:srw/diagnostic/1/");
    QTest::newRow("cql sortBy") << QByteArray("GET") << QByteArray("/sru?query=x%20sortby%20title") << QByteArray()
                                << 400 << QStringLiteral("info:srw/diagnostic/1/80");
    QTest::newRow("cql nesting") << QByteArray("GET") << "/sru?query=" + QByteArray(200, '(') + "x" + QByteArray(200, ')')
                                 << QByteArray() << 400 << QStringLiteral("info:srw/diagnostic/1/13");
    // The quotes of the CQL hold the whole phrase together as one term, so it is searched for as
    // text and finds nothing.
    QTest::newRow("sql in a cql term") << QByteArray("GET")
                                       << "/sru?query=" + QUrl::toPercentEncoding(QStringLiteral("title=\"x' OR '1'='1\""))
                                       << QByteArray() << 200 << QStringLiteral("<zs:numberOfRecords>0<");
    // The form repeats the pattern, T_BOOKS included. That is why hostile() exempts this row by
    // its tag from the search for internal words.
    QTest::newRow("sql in a pattern") << QByteArray("GET")
                                      << "/?q=" + QUrl::toPercentEncoding(QStringLiteral("'; DELETE FROM T_BOOKS; --"))
                                      << QByteArray() << 200 << QStringLiteral("Ничего не найдено");
    // The pattern must come back escaped. The row works together with the check in hostile() that
    // no script tag appears.
    QTest::newRow("markup in a pattern") << QByteArray("GET")
                                         << "/?q=" + QUrl::toPercentEncoding(QStringLiteral("<script>alert(1)</script>"))
                                         << QByteArray() << 200 << QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;");
}

// Sends each row as it stands and checks the status, the wording shown to the reader, and that the
// server is still running afterwards.
void WebTest::hostile()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, contains);
    const Reply r = get(target, method, body);
    QCOMPARE(r.status, status);
    const QString text = QString::fromUtf8(r.body);
    QVERIFY2(text.contains(contains), qPrintable(text.left(1500)));
    // Checked for every row, so an error page that repeated its input as markup would fail too.
    QVERIFY(!text.contains(QStringLiteral("<script>")));
    // The reader never sees the server's own words.
    for (const char* internal : {"Firebird", "SQL", "dynamic", "isc_", "T_BOOKS"})
        QVERIFY2(!text.contains(QLatin1String(internal)) || QByteArray(QTest::currentDataTag()).startsWith("sql in a pattern"),
                 internal);
    QCOMPARE(m_server.state(), QProcess::Running);
}

void WebTest::burst()
{
    // Ten thousand requests as fast as eight connections carry them: the
    // address is over its rate at once, every answer past the allowance is
    // 429, and the server serves normally again a moment later.
    constexpr int kRequests = 10000, kConnections = 8;
    QList<QTcpSocket*> sockets;
    for (int i = 0; i < kConnections; ++i) {
        // Owned by the test object, so the sockets are still freed if a check ends the test before
        // they are deleted below.
        auto* s = new QTcpSocket(this);
        s->connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(s->waitForConnected(5000));
        sockets << s;
    }
    QHash<int, int> statuses;
    // Without "Connection: close", an HTTP/1.1 connection stays open and can carry the next
    // request.
    const QByteArray request = "GET /?q=%D0%B0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // 10000 / 8 gives 1250 rounds of eight requests. The division must leave no remainder, or the
    // sum of the statuses couldn't reach kRequests.
    for (int i = 0; i < kRequests / kConnections; ++i) {
        // All eight requests are written before any reply is read, so the server has several in
        // hand at once.
        for (QTcpSocket* s : sockets)
            s->write(request);
        // Reads one whole reply from each socket before the next round. A reply left behind would
        // be mistaken for the answer to a later request.
        for (QTcpSocket* s : sockets)
            ++statuses[readReply(*s).status];
    }
    qDeleteAll(sockets);
    // Leaves room for no other status, including the 0 of a dropped connection or a timeout.
    QCOMPARE(statuses.value(200) + statuses.value(429), kRequests);
    // More than 5000 of the 10000 must be turned away. The exact number depends on how long the
    // burst takes, as the allowance grows back meanwhile.
    QVERIFY2(statuses.value(429) > kRequests / 2, qPrintable(QString::number(statuses.value(429))));
    QCOMPARE(m_server.state(), QProcess::Running);
    // Gives the allowance time to recover; asked at once, the last request could still get 429.
    QTest::qWait(2500);
    QCOMPARE(get("/?q=%D0%B0").status, 200);
}

QTEST_GUILESS_MAIN(WebTest)
#include "tst_web.moc"
