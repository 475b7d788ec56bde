// The data source between a dataset and its controls: autoEdit, enabled,
// and the signals controls rely on.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/DataSource.h"
#include "dbkit/Error.h"

#include <QSignalSpy>
#include <QTest>

using dbkit::DatasetState;

// Drives a DataSource over a book query in both directions: edit requests going through the source
// to the query, and the query's changes coming back as signals. In both tests the fixture is
// declared first and the source last, so the source is destroyed before the query, and the query
// before the database.
class TestDataSource : public QObject {
    Q_OBJECT
private slots:
    void auto_edit_decides_whether_typing_edits_data()
    {
        QTest::addColumn<bool>("autoEdit");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void auto_edit_decides_whether_typing_edits()
    {
        QFETCH(bool, autoEdit);
        DbkitFixture f(booksScript(2));
        dbkit::Query q;
        dbkit::UpdateSql u;
        makeBookQuery(q, u, f.db);
        dbkit::DataSource source(&q);
        QVERIFY(source.autoEdit());
        source.setAutoEdit(autoEdit);
        QVERIFY(!source.edit());  // closed
        q.open();
        QCOMPARE(source.edit(), autoEdit);
        QCOMPARE(q.state(), autoEdit ? DatasetState::Edit : DatasetState::Browse);
        // Brings both rows back to Browse, so the edit() below starts from the same state whether
        // or not the source began an edit.
        q.cancel();
        q.edit();
        QVERIFY(source.edit());   // already editing, whatever autoEdit says

        source.setEnabled(false);
        QCOMPARE(source.state(), DatasetState::Inactive);
        QVERIFY(!source.edit());
    }

    void signals_tell_controls_what_changed()
    {
        DbkitFixture f(booksScript(3));
        dbkit::Query q;
        dbkit::UpdateSql u;
        makeBookQuery(q, u, f.db);
        dbkit::DataSource source(&q);
        // The spies are attached before open(), so the signals of opening count too.
        QSignalSpy data(&source, &dbkit::DataSource::dataChanged);
        QSignalSpy state(&source, &dbkit::DataSource::stateChanged);
        QSignalSpy scrolled(&source, &dbkit::DataSource::scrolled);
        QSignalSpy record(&source, &dbkit::DataSource::recordChanged);
        q.open();
        QVERIFY(data.count() > 0 && state.count() > 0);

        scrolled.clear();
        q.next();
        QCOMPARE(scrolled.count(), 1);
        QCOMPARE(scrolled.at(0).at(0).toInt(), 1);

        source.edit();
        q.field("PAGES")->setValue(5);
        // This spy is never cleared, so a count of 1 also means that opening, moving and starting
        // the edit sent no recordChanged.
        QCOMPARE(record.count(), 1);
        QCOMPARE(record.at(0).at(0).value<dbkit::Field*>(), q.field("PAGES"));

        // A control writes its pending text when posting begins.
        connect(&source, &dbkit::DataSource::updateRecord, this,
                [&] { q.field("NAME_BOOK")->setValue(QStringLiteral("Typed")); });
        data.clear();
        // The handler runs inside post(), early enough for its text to be written to book 2, the
        // row next() moved to.
        q.post();
        QVERIFY(data.count() > 0);
        QCOMPARE(scalar(f.db, "SELECT NAME_BOOK FROM T_BOOKS WHERE CODE_BOOK = 2").toString(), QStringLiteral("Typed"));

        source.setDataset(nullptr);
        // Cleared after detaching, so only signals caused by the query's next move would count.
        data.clear();
        q.next();
        QCOMPARE(data.count(), 0);
        QCOMPARE(source.state(), DatasetState::Inactive);
    }
};

QTEST_GUILESS_MAIN(TestDataSource)
#include "tst_datasource.moc"
