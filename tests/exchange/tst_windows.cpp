// The exchange windows driven through their controls on a started data
// module: "Импорт MARC" with a damaged record, "Экспорт MARC" of a filtered
// book list, and "Поиск в других библиотеках" against a Zebra server, down to
// "Взять в каталог" opening the catalogue card. SHELFWISE_SCREENSHOTS=DIR
// saves pictures of the search window.

#include "DataModuleFixture.h"
#include "MarcText.h"
#include "ZebraPeer.h"
#include "catalog/Catalog.h"
#include "data/Statements.h"
#include "exchange/CopyCatalog.h"
#include "exchange/MarcExport.h"
#include "exchange/MarcImport.h"
#include "exchange/ServerList.h"
#include "marc/Codec.h"
#include "marc/Mapping.h"
#include "marc/RecordFile.h"
#include "shell/Main.h"
#include "uikit/DbEdit.h"
#include "uikit/MdiChild.h"
#include "uikit/ScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The counts in the tests start from these rows: three books, one publisher, one author. Only book
// 10 has an author and a publisher. Two titles begin with "Физи", which the export test filters
// on, and "Наука" and "Иванов И. И." are the names the import must match instead of adding.
const QStringList kSeed = {
    "insert into T_PUBLISHING_HOUSE values (1, 'Наука')",
    "insert into T_CATEGORY_AUT values (1, 'автор')",
    "insert into T_AUTORS values (1, 'Иванов И. И.')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING) values (10, 'Физика', 1)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (20, 'Физическая химия')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (30, 'Алгебра')",
    "insert into T_AUTORS_BOOK values (10, 1, 1)",
};

// Two readable RUSMARC records and one damaged one, so the import must report 3 read and 2 stored.
// The literals in the last record are split after \x1f because a hex escape swallows the hex
// digits that follow it: "\x1fa" would be one escape, not a delimiter and the subfield code "a".
QByteArray rusmarcFile()
{
    marc::Codec codec;
    // An ISO 2709 leader is 24 characters long, so the blanks count. The record length (positions
    // 0-4) and the base address (12-16) stand as zeros in this template.
    const QString leader = QStringLiteral("00000nam  2200000   450 ");
    QByteArray bytes;
    // Publisher and author are both in the seed. The surname and the initials come in separate
    // subfields, $a and $b, and have to be joined to match the seeded "Иванов И. И.".
    bytes += codec.toIso2709(marcRecord({"010   $a978-5-02-013850-6", "200 1 $aИстория России", "210   $cНаука$d2005",
                                         "700  1$aИванов$bИ. И."},
                                        leader),
                             marc::Scheme::Rusmarc);
    // No author and a publisher the seed lacks: this record accounts for the one new row in
    // T_PUBLISHING_HOUSE.
    bytes += codec.toIso2709(marcRecord({"200 1 $aИстория Европы", "210   $cПросвещение$d2006"}, leader),
                             marc::Scheme::Rusmarc);
    // Declared UTF-8, written in Windows-1251: refused, not read as garbage.
    bytes += isoRecord(leader.toLatin1(), {{"100", "  \x1f" "a20050101d2005    k  y0rusy50      ca"},
                                           {"200", "1 \x1f" "a\xc8\xf1\xf2\xee\xf0\xe8\xff"}});
    return bytes;
}

// Does nothing unless SHELFWISE_SCREENSHOTS is set, so the tests can call it unconditionally.
void shoot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("SHELFWISE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // For a window inside the MDI area, window() is the top-level frame, so the picture shows the
    // frame with its other child windows too.
    QWidget* top = w->window();
    top->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test. The database, the
// scripted dialogs and the frame are therefore new for each test, while the Zebra server, the
// temporary directory and the saved server list are shared: a test that changes the list has to
// put it back.
class WindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void serviceMenu();
    void importWindow();
    void exportWindow();
    void searchAndTake();
    void searchFailures();
    void serverList();

private:
    std::unique_ptr<DataModuleFixture> m_db;
    // Answers are queued here before the click that opens the dialog, since the dialog runs inside
    // that click. Its counts add up over one test.
    std::unique_ptr<uikit::ScriptedDialogs> m_dialogs;
    // Parent of the search windows and of the cards opened from them. It owns them, so the tests
    // create them with plain new.
    std::unique_ptr<QMdiArea> m_frame;
    ZebraPeer m_peer;
    QTemporaryDir m_dir;
};

void WindowsTest::initTestCase()
{
    const QString own = m_dir.filePath(QStringLiteral("own.xml"));
    QFile file(own);
    QVERIFY(file.open(QIODevice::WriteOnly));
    {
        // The braces destroy the writer before file.close(), so its destructor still finds the
        // file open.
        marc::RecordWriter writer(file, marc::Format::MarcXml, marc::Scheme::Marc21);
        // The record searchAndTake() looks for by ISBN. Its title, author, year and publisher come
        // back as the four result columns, and its one author and one heading as the link rows of
        // the new book.
        writer.write(marcRecord({"001 own-1", "020   $a978-5-389-06256-6", "100 1 $aТолстой, Лев Николаевич",
                                 "245 10$aВойна и мир :$bроман", "260   $aСанкт-Петербург :$bАзбука,$c2014",
                                 "300   $a1248 с.", "650  4$aРусская литература"}));
    }
    file.close();
    QString error;
    QVERIFY2(m_peer.start({QStringLiteral(MARC21_SAMPLES), own}, &error), qPrintable(error));
    // A static setting, so it must be in place before the first search window is made. From then
    // on the windows use this file in the temporary directory.
    TfCopyCatalog::settingsFile = m_dir.filePath(QStringLiteral("copycat.ini"));
    QSettings settings(TfCopyCatalog::settingsFile, QSettings::IniFormat);
    // The tests choose servers by position: 0 is Z39.50, 1 is the same server over SRU, 2 is an
    // address on port 1 where no server is expected to answer. Reordering the list breaks
    // searchAndTake() and searchFailures().
    copycat::saveServers(settings, {{QStringLiteral("Zebra (проверочный)"), m_peer.address(), copycat::Protocol::Z3950,
                                     QStringLiteral("usmarc"), 10},
                                    {QStringLiteral("Zebra по SRU"), m_peer.address(), copycat::Protocol::Sru,
                                     QStringLiteral("usmarc"), 10},
                                    {QStringLiteral("Выключенный"), QStringLiteral("127.0.0.1:1/Default"),
                                     copycat::Protocol::Z3950, QStringLiteral("usmarc"), 2}});
}

void WindowsTest::init()
{
    m_db = std::make_unique<DataModuleFixture>(kSeed);
    // The windows are not handed a data module, so the global pointer must be set before a test
    // creates one.
    DM_frm = &m_db->start();
    m_dialogs = std::make_unique<uikit::ScriptedDialogs>();
    m_frame = std::make_unique<QMdiArea>();
    m_frame->resize(1200, 800);
    // The frame is shown so that its child windows are visible and can take clicks and focus.
    m_frame->show();
}

// Takes things down in the reverse order of init(). The frame goes first, because its windows may
// still use the data module as they are destroyed; the global pointer is cleared before the
// fixture that owns its target.
void WindowsTest::cleanup()
{
    m_frame.reset();
    m_dialogs.reset();
    DM_frm = nullptr;
    m_db.reset();
}

void WindowsTest::serviceMenu()
{
    TMainForm main;
    QCOMPARE(main.Service1->title(), QStringLiteral("&Сервис"));
    QVERIFY(main.Service1->menuAction()->isVisible());
    QStringList captions;
    for (QAction* a : main.Service1->actions())
        captions << a->text();
    for (const char* caption : {"&Импорт MARC…", "&Экспорт MARC…", "&Поиск в других библиотеках…"})
        QVERIFY2(captions.contains(QString::fromUtf8(caption)), qPrintable(captions.join(", ")));
    // It comes after "Справочники".
    const QList<QAction*> top = main.MainMenu1->actions();
    // A missing "Сервис" menu fails here too: indexOf() would give -1, while the right side is at
    // least 0.
    QCOMPARE(top.indexOf(main.Service1->menuAction()), top.indexOf(main.N8->menuAction()) + 1);
    // The item is found by object name, so its caption can change without breaking this step. If
    // no action had that name, nothing would open and the window count below would be 0.
    for (QAction* a : main.Service1->actions())
        if (a->objectName() == QLatin1String("CopyCatalog"))
            a->trigger();
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    QVERIFY(qobject_cast<TfCopyCatalog*>(main.mdiArea()->subWindowList().first()->widget()));
}

void WindowsTest::importWindow()
{
    const QString path = m_dir.filePath(QStringLiteral("import.mrc"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(rusmarcFile());
    file.close();

    TfMarcImport w;
    w.show();
    // Must come before the click, which opens the file dialog and waits for its answer.
    m_dialogs->answerOpenFile(path);
    QTest::mouseClick(w.bBrowse, Qt::LeftButton);
    QCOMPARE(w.eFile->text(), path);
    w.cbScheme->setCurrentIndex(w.cbScheme->findText(QStringLiteral("RUSMARC (UNIMARC)")));
    QTest::mouseClick(w.bImport, Qt::LeftButton);
    const QString report = w.mReport->toPlainText();
    QVERIFY2(report.contains(QStringLiteral("Записей: 3, внесено в каталог: 2")), qPrintable(report));
    // The damaged record is named by its place in the file and its byte position, and does not
    // stop the two before it from being stored.
    QVERIFY2(report.contains(QStringLiteral("Запись 3 (байт")), qPrintable(report));
    QCOMPARE(w.imported().size(), 2);
    shoot(&w, QStringLiteral("marc-import"));
    // The windows see the books and the new entries at once; "Наука" was
    // found, not doubled.
    QVERIFY(DM_frm->tBooks->locate(QStringLiteral("CODE_BOOK"), w.imported().first()));
    // locate() has moved the dataset to the first imported book, so the field is read from that
    // row.
    QCOMPARE(DM_frm->tBooks->fieldValue(QStringLiteral("NAME_BOOK")).toString(), QStringLiteral("История России"));
    QVERIFY(DM_frm->tPublishingHouse->locate(QStringLiteral("PUBLISHING_HOUSE"), QStringLiteral("Просвещение")));
    // The seeded "Наука" plus "Просвещение".
    QCOMPARE(m_db->count("select count(*) from T_PUBLISHING_HOUSE"), 2);
    QCOMPARE(m_db->count("select count(*) from T_AUTORS"), 1);
    // Three seeded books and two imported ones.
    QCOMPARE(m_db->count("select count(*) from T_BOOKS"), 5);
    // The index triggers were off and the index was packed once at the end:
    // quick find sees the new books.
    QCOMPARE(m_db->count("select count(*) from T_FIND_NEW"), 0);
    // Typed in capitals while the title is stored in mixed case. One hit, since "История Европы"
    // shares only the first word.
    DM_frm->quickFind(0, QStringLiteral("ИСТОРИЯ РОССИИ"));
    QCOMPARE(DM_frm->qBooks_Find->recordCount(), 1);

    // The same file again: asked once for the whole file, and the answer holds.
    m_dialogs->answerConfirm(false);
    QTest::mouseClick(w.bImport, Qt::LeftButton);
    // Two records are duplicates, yet there is one question.
    QCOMPARE(m_dialogs->count(uikit::ScriptedDialogs::Kind::Confirm), 1);
    QVERIFY2(w.mReport->toPlainText().contains(QStringLiteral("внесено в каталог: 0, дубликатов: 2")),
             qPrintable(w.mReport->toPlainText()));
    m_dialogs->answerConfirm(true);
    QTest::mouseClick(w.bImport, Qt::LeftButton);
    // The count covers the whole test: one question from the run before and one from this run.
    QCOMPARE(m_dialogs->count(uikit::ScriptedDialogs::Kind::Confirm), 2);
    QVERIFY2(w.mReport->toPlainText().contains(QStringLiteral("внесено в каталог: 2, дубликатов: 0")),
             qPrintable(w.mReport->toPlainText()));
    // 5 + 2: answering yes stores the duplicates as further books.
    QCOMPARE(m_db->count("select count(*) from T_BOOKS"), 7);

    // A file that is not there is said so.
    w.eFile->setText(m_dir.filePath(QStringLiteral("none.mrc")));
    QTest::mouseClick(w.bImport, Qt::LeftButton);
    QCOMPARE(m_dialogs->count(uikit::ScriptedDialogs::Kind::Error), 1);
}

// The filter has to be applied before the window is made, because the window's count is read as
// soon as it is shown.
void WindowsTest::exportWindow()
{
    // The book list as the last filter left it: the two books on physics.
    DM_frm->filterBookList(0, QStringLiteral("физ"), false, data::kBooksAtStart);
    TfMarcExport w;
    w.show();
    QCOMPARE(w.lCount->text(), QStringLiteral("Книг в списке: 2"));
    const QString path = m_dir.filePath(QStringLiteral("export.xml"));
    m_dialogs->answerSaveFile(path);
    QTest::mouseClick(w.bBrowse, Qt::LeftButton);
    // The box stands at MARCXML after a name ending in .xml was chosen, with no choice made in the
    // box itself.
    QCOMPARE(w.cbFormat->currentText(), QStringLiteral("MARCXML (*.xml)"));
    QTest::mouseClick(w.bExport, Qt::LeftButton);
    QCOMPARE(w.lResult->text(), QStringLiteral("Записей выгружено: 2"));
    shoot(&w, QStringLiteral("marc-export"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    marc::RecordReader reader(file, marc::Format::MarcXml, marc::Scheme::Marc21);
    QStringList titles;
    marc::ReadItem item;
    while (reader.next(item)) {
        // next() can also return an item without a record, as for one that could not be read, so
        // this is tested before the record is used.
        QVERIFY(item.record);
        const marc::BookDescription b = marc::toBook(*item.record, marc::Scheme::Marc21);
        // A book without authors leaves nothing after the slash, as "Физическая химия/" does.
        titles << b.title + QLatin1Char('/') + (b.authors.isEmpty() ? QString() : b.authors.first().name);
    }
    // Sorted, so that the test does not depend on the order of export.
    titles.sort();
    QCOMPARE(titles, (QStringList{"Физика/Иванов И. И.", "Физическая химия/"}));
}

void WindowsTest::searchAndTake()
{
    auto* w = new TfCopyCatalog(m_frame.get());
    QCOMPARE(w->cbServer->count(), 3);
    // ISBN is preselected, which is why the number can be typed without choosing a kind first.
    QCOMPARE(w->cbKind->currentText(), QStringLiteral("ISBN"));
    QTest::keyClicks(w->eFind, QStringLiteral("978-5-389-06256-6"));
    QTest::mouseClick(w->bFind, Qt::LeftButton);
    // The search runs in the background. The macro keeps processing events until it ends or 15
    // seconds pass.
    QTRY_VERIFY_WITH_TIMEOUT(!w->searching(), 15000);
    QCOMPARE(w->lStatus->text(), QStringLiteral("Найдено: 1"));
    QCOMPARE(w->grResults->rowCount(), 1);
    // 245 $a "Война и мир :" and $b "роман" joined by a space.
    QCOMPARE(w->grResults->item(0, 0)->text(), QStringLiteral("Война и мир : роман"));
    QCOMPARE(w->grResults->item(0, 1)->text(), QStringLiteral("Толстой, Лев Николаевич"));
    QCOMPARE(w->grResults->item(0, 2)->text(), QStringLiteral("2014"));
    // 260 $b holds "Азбука,"; the column drops the comma that separates it from the year.
    QCOMPARE(w->grResults->item(0, 3)->text(), QStringLiteral("Азбука"));
    QVERIFY(w->mPreview->toPlainText().contains(QStringLiteral("245 10 $a Война и мир :")));
    // Enabled although no row was clicked.
    QVERIFY(w->bTake->isEnabled());
    shoot(w, QStringLiteral("copycat-isbn"));

    QTest::mouseClick(w->bTake, Qt::LeftButton);
    QVERIFY(w->takenCode() > 0);
    // The card opened on the new book, with its lists.
    TfCatalog* card = nullptr;
    for (QMdiSubWindow* sub : m_frame->subWindowList())
        if (auto* c = qobject_cast<TfCatalog*>(sub->widget()))
            card = c;
    QVERIFY(card);
    // Taking the record also moves the shared book table to the new book, which the card shows.
    QCOMPARE(DM_frm->tBooks->fieldValue(QStringLiteral("CODE_BOOK")).toInt(), w->takenCode());
    QCOMPARE(card->eName1->text(), QStringLiteral("Война и мир : роман"));
    // One author from field 100, and below it one heading from field 650.
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from T_AUTORS_BOOK where CODE_BOOK = %1").arg(w->takenCode())), 1);
    QCOMPARE(m_db->count(QStringLiteral("select count(*) from T_BETW_HEADING where CODE_BOOK = %1").arg(w->takenCode())), 1);
    // The record has 978-5-389-06256-6; the number is stored without its hyphens.
    QCOMPARE(m_db->count("select count(*) from T_BOOK_ISBN where ISBN13 = '9785389062566'"), 1);
    shoot(card, QStringLiteral("copycat-card"));

    // Taken again: the catalogue already has it; declining opens it instead.
    const int first = w->takenCode();
    m_dialogs->answerConfirm(false);
    QTest::mouseClick(w->bTake, Qt::LeftButton);
    QCOMPARE(m_dialogs->count(uikit::ScriptedDialogs::Kind::Confirm), 1);
    // After declining, takenCode() still names the book taken first, and the count below stays at
    // 3 seeded + 1 taken.
    QCOMPARE(w->takenCode(), first);
    QCOMPARE(m_db->count("select count(*) from T_BOOKS"), 4);

    // A title search lists several books with a preview of each.
    w->cbKind->setCurrentIndex(w->cbKind->findText(QStringLiteral("Заглавие")));
    w->eFind->clear();
    QTest::keyClicks(w->eFind, QStringLiteral("computer"));
    // Return in the search field starts the search without the button.
    QTest::keyClick(w->eFind, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!w->searching(), 15000);
    // These hits come from the sample records, as the record written in initTestCase() does not
    // contain the word. More than five rows also guarantees that row 2 exists.
    QVERIFY(w->grResults->rowCount() > 5);
    w->grResults->setCurrentCell(2, 0);
    QVERIFY(w->mPreview->toPlainText().contains(QStringLiteral("245 ")));
    // The card opened earlier may lie on top; activating the search window brings it into the
    // picture.
    m_frame->setActiveSubWindow(uikit::MdiChild::subWindowOf(w));
    shoot(w, QStringLiteral("copycat-title-search"));

    // SRU finds the same.
    w->cbServer->setCurrentIndex(1);
    // The kind and the search text are still those of the title search, so only the protocol
    // differs.
    QTest::mouseClick(w->bFind, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w->searching(), 15000);
    QVERIFY2(w->grResults->rowCount() > 5, qPrintable(w->lStatus->text()));
}

void WindowsTest::searchFailures()
{
    auto* w = new TfCopyCatalog(m_frame.get());
    // Ten zeros are a well-formed ISBN-10: the weighted sum is 0, which 11 divides. The number can
    // therefore be searched for, and no record is expected to have it.
    QTest::keyClicks(w->eFind, QStringLiteral("0-00-000000-0"));
    QTest::mouseClick(w->bFind, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w->searching(), 15000);
    QCOMPARE(w->lStatus->text(), QStringLiteral("Ничего не найдено"));
    QVERIFY(!w->bTake->isEnabled());

    w->cbServer->setCurrentIndex(2);
    QTest::mouseClick(w->bFind, Qt::LeftButton);
    QVERIFY(!w->bFind->isEnabled());  // the window waits without blocking
    QTRY_VERIFY_WITH_TIMEOUT(!w->searching(), 15000);
    QVERIFY2(w->lStatus->text().contains(QStringLiteral("недоступен")), qPrintable(w->lStatus->text()));
    QVERIFY(w->bFind->isEnabled());
    // A search of a server that keeps silent is given up on by Esc (the
    // window stays), and its late answer is not shown.
    QTcpServer silent;
    // Without a port, listen() takes a free one. Connections succeed but nothing is ever written
    // back, so the search stays pending until it is cancelled.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QSettings settings(TfCopyCatalog::settingsFile, QSettings::IniFormat);
    const QList<copycat::Server> kept = copycat::loadServers(settings);
    copycat::saveServers(settings, kept + QList<copycat::Server>{{QStringLiteral("Молчащий"),
        QStringLiteral("127.0.0.1:%1/Default").arg(silent.serverPort()), copycat::Protocol::Z3950,
        QStringLiteral("usmarc"), 30}});
    // Writes the longer list to the file before the next window reads it.
    settings.sync();
    // The window takes its server list when it is made, so the shorter list can be restored at
    // once for the tests that follow. The QPointer turns null if the window is deleted, which is
    // tested at the end.
    QPointer<TfCopyCatalog> waiting = new TfCopyCatalog(m_frame.get());
    copycat::saveServers(settings, kept);
    // The list held kept.size() servers, 3, so the added one has index 3.
    waiting->cbServer->setCurrentIndex(int(kept.size()));
    // Esc works as the cancel button's shortcut, which needs this window to be the active one.
    m_frame->setActiveSubWindow(uikit::MdiChild::subWindowOf(waiting));
    waiting->eFind->setFocus();
    QTest::keyClicks(waiting->eFind, QStringLiteral("0-00-000000-0"));
    QTest::keyClick(waiting->eFind, Qt::Key_Return);
    QVERIFY(waiting->searching() && waiting->bCancel->isEnabled());
    QTest::keyClick(waiting->eFind, Qt::Key_Escape);
    QTRY_VERIFY(!waiting->searching());  // the button's shortcut clicks it a moment later
    QVERIFY(waiting->bFind->isEnabled() && !waiting->bCancel->isEnabled());
    QCOMPARE(waiting->lStatus->text(), QStringLiteral("Поиск на сервере Молчащий отменён"));
    // Gives late network events and a deferred deletion time to happen before the window is tested
    // for being alive.
    QTest::qWait(100);
    QVERIFY(waiting);

    w->eFind->clear();
    QTest::mouseClick(w->bFind, Qt::LeftButton);
    // Read without waiting: an empty field starts no search and the message is there at once.
    QCOMPARE(w->lStatus->text(), QStringLiteral("Введите, что искать"));
}

void WindowsTest::serverList()
{
    QSettings settings(TfCopyCatalog::settingsFile, QSettings::IniFormat);
    // The dialog is given a list and hands the edited one back through servers(); storing it is up
    // to the caller.
    TfServers w(copycat::loadServers(settings));
    w.show();
    w.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, and the checks
    // below depend on it.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.grServers->rowCount(), 3);
    // Enter is "OK", not one more "Новый сервер".
    QVERIFY(w.bOk->isDefault());
    QVERIFY(!w.bAdd->autoDefault());
    QTest::mouseClick(w.bAdd, Qt::LeftButton);
    // The new row's address is open for typing; typing into a chosen cell edits it.
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    w.grServers->setCurrentCell(3, 0);
    w.grServers->setFocus();
    QTest::keyClick(w.grServers, Qt::Key_X);
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    // Esc ends the cell editor and drops the typed "x". The dialog itself must stay open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(w.isVisible());
    w.grServers->item(3, 0)->setText(QStringLiteral("РГБ"));
    w.grServers->item(3, 1)->setText(QStringLiteral("sru.example.ru:80/rsl"));
    // Protocol and scheme are combo boxes set into the cells, not item text, so they are reached
    // through cellWidget().
    static_cast<QComboBox*>(w.grServers->cellWidget(3, 2))->setCurrentText(QStringLiteral("SRU"));
    static_cast<QComboBox*>(w.grServers->cellWidget(3, 3))->setCurrentText(QStringLiteral("rusmarc"));
    shoot(&w, QStringLiteral("servers"));
    // Removing "Выключенный" from row 2 moves "РГБ" from row 3 to row 2: 3 + 1 - 1 = 3 servers.
    w.grServers->setCurrentCell(2, 0);
    QTest::mouseClick(w.bDelete, Qt::LeftButton);
    const QList<copycat::Server> servers = w.servers();
    QCOMPARE(servers.size(), 3);
    QCOMPARE(servers[2].name, QStringLiteral("РГБ"));
    QCOMPARE(servers[2].protocol, copycat::Protocol::Sru);
    QCOMPARE(servers[2].scheme(), marc::Scheme::Rusmarc);
    // Kept and read back as they were.
    QTemporaryDir dir;
    // A file of its own, so the list shared by the tests stays as it was.
    QSettings other(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    copycat::saveServers(other, servers);
    QCOMPARE(copycat::loadServers(other), servers);
}

// The generated moc code is included below because the Q_OBJECT class is declared in this .cpp and
// not in a header.
QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
