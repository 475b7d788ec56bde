// Posts one book and then waits to be killed: the durability test checks
// what survives an abnormal end of the program.
//   dbkit_crash_helper <database> durable|nodurable
#include "TestDatabase.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Table.h"
#include "dbkit/Transaction.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    try {
        dbkit::Database db;
        TestDatabase::connect(db, QString::fromLocal8Bit(argv[1]));
        dbkit::Transaction tr(&db);
        tr.setDurableWrites(qstrcmp(argv[2], "durable") == 0);
        tr.start();
        dbkit::Table books;
        books.setDatabase(&db);
        books.setTableName(QStringLiteral("T_BOOKS"));
        books.open();
        books.append();
        books.field("NAME_BOOK")->setValue(QStringLiteral("Survivor"));
        books.post();
        std::printf("posted %d\n", books.field("CODE_BOOK")->asInt());
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
