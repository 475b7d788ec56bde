// Книгообеспеченность of a whole university: 10^4 subjects taught in 500
// specialities over a catalogue (make it with `shelfwise-admin generate DB
// --books 1000000`), every book linked to one subject. Prints the time of the
// one statement the window runs beside a loop of one query per subject,
// which is how a librarian's spreadsheet would be filled.
//
//   bench_provision --db FILE [--subjects N]   (the university is added once)

#include "dbkit/Database.h"
#include "dbkit/Field.h"
#include "dbkit/Query.h"
#include "dbkit/Transaction.h"
#include "provision/Provision.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Times the provision report for a whole university in two ways: the reader's single statement,
// run three times, and a loop that asks for students and copies one subject at a time. If the
// catalogue has no bench subjects yet, main first has them added, with faculties, specialities,
// study plans, student numbers and book links, and that data is committed. Both measurements then
// run in one transaction on the same connection, which is rolled back at the end.
constexpr int kBase = 1000000;  // codes of the bench's own faculties and subjects
// The student numbers are stored under this year and both measurements ask for it, so the three
// uses must agree.
const QString kYear = QStringLiteral("2026/2027");

void exec(dbkit::Database& db, const QString& sql)
{
    dbkit::Query q;
    q.setDatabase(&db);
    q.setSql(sql);
    q.execSql();
}

// Returns the first column of the first row, so the statement must yield a row; the callers pass a
// bare COUNT(*), which yields one even for an empty table.
qint64 scalar(dbkit::Database& db, const QString& sql)
{
    dbkit::Query q;
    q.setDatabase(&db);
    q.setSql(sql);
    q.open();
    const qint64 v = q.fields().at(0)->value().toLongLong();
    q.close();
    return v;
}

void addUniversity(dbkit::Database& db, int subjects)
{
    // One subject code at or above kBase is enough to count the university as added. A later run
    // with another --subjects therefore keeps the subjects already stored.
    if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM T_PREDMET WHERE CODE_PREDMET >= %1").arg(kBase)) > 0)
        return;
    QElapsedTimer t;
    t.start();
    const int specialities = 500;
    // 20 faculties of 5 departments of 5 specialities; each speciality
    // studies 40 subjects over 5 courses, half of them shared with the next
    // speciality; 2 forms of study per course.
    auto insert = [&db](const QString& sql, const QVariantList& values) {
        // List positions become parameter names: values[0] is bound to :v0, values[1] to :v1, so
        // the order of each list must follow its SQL.
        dbkit::Query q;
        q.setDatabase(&db);
        q.setSql(sql);
        for (int i = 0; i < values.size(); ++i)
            q.setParam(QStringLiteral("v%1").arg(i), values[i]);
        q.execSql();
    };
    for (int i = 0; i < 20; ++i)
        insert(QStringLiteral("INSERT INTO T_FACULTY (CODE_FACULTY, FACULTY) VALUES (:v0, :v1)"),
               {kBase + i, QStringLiteral("Факультет %1").arg(i)});
    // Integer division groups children under parents: departments 0 to 4 belong to faculty 0 and
    // department 99 to faculty 19. Specialities are assigned to departments likewise, 499 to
    // department 99.
    for (int i = 0; i < 100; ++i)
        insert(QStringLiteral("INSERT INTO T_SUBFACULTY (CODE_SUBFACULTY, SUBFACULTY, CODE_FACULTY) VALUES (:v0, :v1, :v2)"),
               {kBase + i, QStringLiteral("Кафедра %1").arg(i), kBase + i / 5});
    for (int i = 0; i < specialities; ++i)
        insert(QStringLiteral("INSERT INTO T_SPETHIAL (CODE_SPETHIA, SPETHIAL, CODE_SUBFACULTY) VALUES (:v0, :v1, :v2)"),
               {kBase + i, QStringLiteral("Специальность %1").arg(i), kBase + i / 5});
    for (int i = 0; i < subjects; ++i)
        insert(QStringLiteral("INSERT INTO T_PREDMET (CODE_PREDMET, PREDMET) VALUES (:v0, :v1)"),
               {kBase + i, QStringLiteral("Дисциплина %1").arg(i)});
    for (int s = 0; s < specialities; ++s) {
        // Each speciality starts 20 subjects after the previous one and takes 40: the first has 0
        // to 39, the second 20 to 59. The modulo wraps the end round, so with 10000 subjects the
        // last takes 9980 to 9999 and then 0 to 19, and every subject is studied by two
        // specialities.
        for (int k = 0; k < 40; ++k)
            insert(QStringLiteral("INSERT INTO T_STUDY_PLAN (CODE_SPETHIA, CODE_PREDMET, COURSE, LIT_KIND) "
                                  "VALUES (:v0, :v1, :v2, :v3)"),
                   {kBase + s, kBase + (s * 20 + k) % subjects, 1 + k % 5, 1 + k % 2});
        for (int c = 1; c <= 5; ++c) {
            const QString sql = QStringLiteral("INSERT INTO T_CONTINGENT (ACADEMIC_YEAR, CODE_SPETHIA, COURSE, STUDY_FORM, "
                                               "STUDENTS) VALUES (:v0, :v1, :v2, :v3, :v4)");
            // Full-time groups have 20 to 49 students and part-time ones 0 to 14, so some rows
            // hold zero: speciality 0 in course 1 gets 21 and 0.
            insert(sql, {kYear, kBase + s, c, QStringLiteral("очная"), 20 + (s + c) % 30});
            insert(sql, {kYear, kBase + s, c, QStringLiteral("заочная"), s % 15});
        }
    }
    // The server links all books in one statement, spreading them by key: with 10000 subjects,
    // book 12345 goes to subject 1002345.
    exec(db, QStringLiteral("INSERT INTO T_BETW_PREDMET (CODE_BOOK, CODE_PREDMET) SELECT CODE_BOOK, %1 + MOD(CODE_BOOK, %2) "
                            "FROM T_BOOKS")
                 .arg(kBase)
                 .arg(subjects));
    // The commit is what keeps the new data, since main ends with a rollback. A transaction is
    // started again at once because main goes on querying through it.
    db.transaction()->commit();
    db.transaction()->start();
    std::printf("university added: %d subjects, %d specialities, links for every book (%.1f s)\n", subjects,
                specialities, t.nsecsElapsed() / 1e9);
}

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering shows each result as soon as it is printed, even when the output goes to a
    // pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QString name;
    int subjects = 10000;
    const QStringList args = app.arguments();
    // An option is examined only if a value follows it, and the inner ++i steps over that value.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--db"))
            name = args[++i];
        else if (args[i] == QLatin1String("--subjects"))
            subjects = args[++i].toInt();
    }
    if (name.isEmpty()) {
        std::fprintf(stderr, "usage: bench_provision --db FILE [--subjects N]\n");
        return 2;
    }
    dbkit::Database db;
    db.setDatabaseName(name);
    db.setParams({QStringLiteral("user_name=sysdba")});
    db.setLoginPrompt(false);
    db.connect();
    dbkit::Transaction tr(&db);
    tr.start();
    addUniversity(db, subjects);
    std::printf("books %lld, subject links %lld, plan rows %lld\n",
                scalar(db, QStringLiteral("SELECT COUNT(*) FROM T_BOOKS")),
                scalar(db, QStringLiteral("SELECT COUNT(*) FROM T_BETW_PREDMET")),
                scalar(db, QStringLiteral("SELECT COUNT(*) FROM T_STUDY_PLAN")));

    const provision::ProvisionReader reader(&db);
    QList<double> runs;
    int rows = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        rows = int(reader.rows(kYear).size());
        runs << ms(t);
    }
    // Sorting puts the fastest run first, so the three times are printed in ascending order, not
    // in the order they ran.
    std::sort(runs.begin(), runs.end());
    std::printf("one statement: %d rows, %.0f ms (best of 3; runs %.0f / %.0f / %.0f)\n", rows, runs.first(), runs[0],
                runs[1], runs[2]);

    // The reference: students and copies asked subject by subject.
    QElapsedTimer t;
    t.start();
    dbkit::Query per;
    per.setDatabase(&db);
    // RDB$DATABASE is the system table with exactly one row, so each query returns one row even
    // for a subject with no plan or books; the sums are then NULL, and toLongLong() adds 0 to the
    // check.
    per.setSql(QStringLiteral(
        "SELECT (SELECT SUM(c.STUDENTS) FROM T_STUDY_PLAN p JOIN T_CONTINGENT c ON c.CODE_SPETHIA = p.CODE_SPETHIA"
        "  AND c.COURSE = p.COURSE AND c.ACADEMIC_YEAR = :year WHERE p.CODE_PREDMET = :subject),"
        " (SELECT SUM(COALESCE(b.AMOUNT_COPIES, 0)) FROM T_BETW_PREDMET bp JOIN T_BOOKS b ON b.CODE_BOOK = bp.CODE_BOOK"
        "  WHERE bp.CODE_PREDMET = :subject) FROM RDB$DATABASE"));
    qint64 check = 0;
    for (int s = 0; s < subjects; ++s) {
        // :subject occurs twice in the statement but is set once by name, before each open().
        per.setParam(QStringLiteral("year"), kYear);
        per.setParam(QStringLiteral("subject"), kBase + s);
        per.open();
        check += per.fields().at(1)->value().toLongLong();
        per.close();
    }
    const double loop = ms(t);
    std::printf("query per subject: %d queries, %.0f ms (%.2f ms each; copies %lld)\n", subjects, loop, loop / subjects,
                check);
    // Compares a single pass of the loop with the fastest of the three runs: 5000 ms against 250
    // ms prints 20.0x.
    std::printf("one statement is %.1fx faster\n", loop / runs.first());
    tr.rollback();
    return 0;
}
