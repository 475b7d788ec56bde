// "Восстановить из копии" on a started data module, driven through its
// controls: a backup shown with its date, size and rows; restored into a new
// catalogue the program then works in; over the open catalogue only after
// the typed word, never while a desk has it open, and "Отмена" halfway
// leaves it as it was.

#include "WindowFixture.h"
#include "WindowInput.h"

#include "backup/DatabaseFile.h"
#include "backup/TfRestore.h"
#include "backup/VerifiedCopy.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

namespace {

const QStringList kSeed = {
    "insert into T_PUBLISHING_HOUSE values (1, 'Наука')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, DATA) values (12, 'Физика твёрдого тела', 1, "
    "current_timestamp)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, DATA) values (13, 'Оптика', current_timestamp)",
};

} // namespace

class RestoreWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f = std::make_unique<WindowFixture<TfRestore>>(kSeed);
        f->dm->programDir = f->db.programDir;
        login = {QStringLiteral("SYSDBA"), f->db.catalogue.options.password};
        file = f->db.catalogue.dir.filePath(QStringLiteral("copy.fbk"));
        backup::makeBackup(f->db.catalogue.name, file, login);
    }
    void cleanup() { f.reset(); }

    void aBackupIsShownAndRestoredIntoANewCatalogue();
    void theOpenCatalogueIsReplacedOnlyAfterTheWordAndWhenNobodyHasItOpen();

private:
    TfRestore* open()
    {
        TfRestore* w = f->openInFrame();
        w->eFile->setText(file);
        return w;
    }
    void answerPassword()
    {
        if (!login.password.isEmpty())
            f->dialogs.answerPassword(login.password);
    }
    int books() { return f->db.count(QStringLiteral("select count(*) from T_BOOKS")); }

    std::unique_ptr<WindowFixture<TfRestore>> f;
    backup::Credentials login;
    QString file;
};

void RestoreWindowTest::aBackupIsShownAndRestoredIntoANewCatalogue()
{
    TfRestore* w = open();
    QCOMPARE(w->lDatabase->text(), f->db.catalogue.name);
    QVERIFY2(w->lInfo->text().startsWith(u"Копия от ") && w->lInfo->text().contains(u"таблиц"),
             qPrintable(w->lInfo->text()));
    const QList<QTableWidgetItem*> books = w->grTables->findItems(QStringLiteral("T_BOOKS"), Qt::MatchExactly);
    QCOMPARE(books.size(), 1);
    QCOMPARE(w->grTables->item(books.first()->row(), 1)->text(), QStringLiteral("2"));
    QVERIFY(w->rbNew->isChecked());
    QVERIFY(!w->eNewName->text().isEmpty());

    const QString target = TestDatabase::reserve(QStringLiteral("restored"));
    w->eNewName->setText(target);
    answerPassword();
    QTest::mouseClick(w->bRestore, Qt::LeftButton);
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join(QLatin1Char('\n'))));
    QVERIFY2(w->lResult->text().startsWith(QStringLiteral("Восстановлено в «") + target), qPrintable(w->lResult->text()));
    QCOMPARE(w->pbProgress->value(), 100);
    // The program works in the new catalogue now, and starts in it next time.
    QCOMPARE(f->dm->C_DB->databaseName(), target);
    QCOMPARE(data::readConfigLines(f->dm->configFileName()).value().first(), target);
    QVERIFY(f->dm->tBooks->active());
    QCOMPARE(f->dm->tBooks->recordCount(), 2);
    QCOMPARE(w->lDatabase->text(), target);
    f.reset();
    backup::dropDatabase(target, login, 0);
}

void RestoreWindowTest::theOpenCatalogueIsReplacedOnlyAfterTheWordAndWhenNobodyHasItOpen()
{
    // A book entered after the backup: a restore takes it away.
    {
        dbkit::Session& db = f->db.catalogue.db();
        db.exec("insert into T_BOOKS (CODE_BOOK, NAME_BOOK, DATA) values (14, 'Поздняя', current_timestamp)");
        db.commit();
    }
    QCOMPARE(books(), 3);
    TfRestore* w = open();
    QTest::mouseClick(w->rbReplace, Qt::LeftButton, {}, QPoint(8, w->rbReplace->height() / 2));
    QVERIFY(w->rbReplace->isChecked());
    QVERIFY(!w->bRestore->isEnabled());
    typeText(w->eConfirm, QStringLiteral("ЗАМЕНИ"));
    QVERIFY(!w->bRestore->isEnabled());
    typeText(w->eConfirm, QStringLiteral("ТЬ"));
    QVERIFY(w->bRestore->isEnabled());

    // The fixture's own connection is a desk with the catalogue open.
    answerPassword();
    QTest::mouseClick(w->bRestore, Qt::LeftButton);
    QCOMPARE(f->errors().size(), 1);
    QVERIFY2(f->errors().first().contains(u"открыт на других рабочих местах (подключений: 1)"),
             qPrintable(f->errors().first()));
    QVERIFY(f->dm->tBooks->active());
    QCOMPARE(books(), 3);
    f->db.catalogue.detach();

    // "Отмена" as soon as the restore reports progress.
    answerPassword();
    QTimer::singleShot(0, w, [w] { QTest::mouseClick(w->bCancel, Qt::LeftButton); });
    QTest::mouseClick(w->bRestore, Qt::LeftButton);
    QCOMPARE(f->errors().size(), 1);
    QCOMPARE(w->lResult->text(), QStringLiteral("Восстановление отменено; каталоги остались как были."));
    QVERIFY(f->dm->tBooks->active());
    QCOMPARE(f->dm->tBooks->recordCount(), 3);
    f->db.catalogue.detach();
    QCOMPARE(f->dm->C_DB->databaseName(), f->db.catalogue.name);

    // Then for real: the catalogue is the backup's again, the program in it.
    answerPassword();
    QTest::mouseClick(w->bRestore, Qt::LeftButton);
    QVERIFY2(f->errors().size() == 1, qPrintable(f->errors().join(QLatin1Char('\n'))));
    QVERIFY2(w->lResult->text().contains(u"совпадает с контрольными суммами копии"), qPrintable(w->lResult->text()));
    QCOMPARE(f->dm->C_DB->databaseName(), f->db.catalogue.name);
    QVERIFY(f->dm->tBooks->active());
    QCOMPARE(f->dm->tBooks->recordCount(), 2);
    QCOMPARE(books(), 2);
}

QTEST_MAIN(RestoreWindowTest)
#include "tst_restore_window.moc"
