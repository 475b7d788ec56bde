// The picture and the attached document of a book through the card's
// buttons, with real files in temporary directories.

#include "CardWindowFixture.h"
#include "data/BasaFiles.h"
#include "data/DM.h"
#include "data/Statements.h"
#include "uikit/DbImage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>

#include <cerrno>
#include <unistd.h>

namespace {

// Chooses pictures and documents through the card's buttons and compares the message, the dataset,
// the database and the files left in Basa. init opens a card on book 10 before each test or data
// row, and cleanup drops the fixture again. Most document tests go through attach, which scripts
// the file chooser and clicks the button. The rule they check is that the copy is named by the
// book's code plus the source's extension, that NAME_DIR keeps its full path, and that the
// previous copy goes only after the new one is in place, and only if it is Basa's own and not
// named by the archive.
const QString kFailed = QStringLiteral("Ошибка|Не удалось скопировать файл");

// Encodes a 4 by 3 red image in memory, so the same bytes can be written to a file and later
// compared with PHOTO.
QByteArray bitmap()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Makes the parent folders, replaces what the file held and stops the whole test program on a
// short write, so a broken setup can't pass for a test result. Returns the path, to be nested in a
// call; the file is closed by then.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class CardAttachmentsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f = std::make_unique<CardWindowFixture>();
        w = f->open();
        f->moveTo(10);
    }
    void cleanup()
    {
        // openDocument is static and outlives the fixture. viewing() sets a lambda that refers to
        // its local list, so it must be replaced before another test can call it.
        TfCatalog::openDocument = [](const QUrl&) { return true; };
        f.reset();
    }

    void picture_data();
    void picture();
    void pictureByDoubleClick();
    void document();
    void documentNames_data();
    void documentNames();
    void firstAttachmentCreatesBasa();
    void failedCopies_data();
    void failedCopies();
    void reasonsAreRussian_data();
    void reasonsAreRussian();
    void linksInBasaNeverReachOutside_data();
    void linksInBasaNeverReachOutside();
    void failedCopyKeepsTheOldDocument();
    void foreignPreviousFileIsLeftAlone();
    void previousCopyNamedByTheArchiveIsKept();
    void tooLongCopyPathIsRefused();
    void viewing();

private:
    QString basa() const { return f->dm->basaDir(); }
    QString nameDir() const { return f->books()->field(QStringLiteral("NAME_DIR"))->asString(); }
    QString stored(int code) const
    {
        dbkit::Session& db = f->db.catalogue.db();
        db.commit();
        const auto rows = db.select(QStringLiteral("select NAME_DIR from T_BOOKS where CODE_BOOK = %1").arg(code));
        return rows.isEmpty() ? QStringLiteral("<none>") : rows[0].value(0).toString();
    }
    // Unlike stored(), gives an empty array both for a missing row and for a book without a
    // picture.
    QByteArray storedPhoto(int code) const
    {
        dbkit::Session& db = f->db.catalogue.db();
        db.commit();
        const auto rows = db.select(QStringLiteral("select PHOTO from T_BOOKS where CODE_BOOK = %1").arg(code));
        return rows.isEmpty() ? QByteArray() : rows[0].value(0).toByteArray();
    }
    // The answer is queued first because the chooser opens during the click, and the page is
    // switched so that the button is showing. The path need not exist; the tests with vanished
    // files depend on that.
    void attach(const QString& path)
    {
        f->dialogs.answerOpenFile(path);
        w->PageControl3->setCurrentWidget(w->TabSheet8);
        QTest::mouseClick(w->bAdd, Qt::LeftButton);
    }

    std::unique_ptr<CardWindowFixture> f;
    TfCatalog* w = nullptr;
    // Lives as long as the test object, not one test: files written by earlier tests stay, and
    // writeFile overwrites those of the same name.
    QTemporaryDir files;
};

void CardAttachmentsTest::picture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("photo.bmp") << "photo.bmp" << true;
    QTest::newRow("PHOTO.BMP") << "PHOTO.BMP" << true;
    QTest::newRow("photo.Bmp") << "photo.Bmp" << true;
    // The file holds valid bitmap bytes all the same, so it is the name that decides, not the
    // content.
    QTest::newRow("photo.jpg") << "photo.jpg" << false;
    // Ends in "bmp" with no stop before it, so comparing only the last letters would wrongly load
    // it.
    QTest::newRow("bmp without a stop") << "photobmp" << false;
    QTest::newRow("cancelled") << "" << false;
}

void CardAttachmentsTest::picture()
{
    QFETCH(QString, name);
    QFETCH(bool, loaded);
    const QByteArray bytes = bitmap();
    // An empty name writes no file and answers the chooser with an empty path, as cancelling does.
    f->dialogs.answerOpenFile(name.isEmpty() ? QString() : writeFile(files.filePath(name), bytes));
    QTest::mouseClick(w->BitBtn12, Qt::LeftButton);
    const auto choices = f->dialogs.calls(uikit::ScriptedDialogs::Kind::OpenFile);
    QCOMPARE(choices.size(), 1);
    QCOMPARE(choices[0].text, QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
    // A file of another type is passed over silently, with neither a message nor an error.
    QVERIFY(f->messages().isEmpty());
    QVERIFY(f->errors().isEmpty());
    // Byte for byte: the picture is stored as read, not encoded again.
    QCOMPARE(storedPhoto(10), loaded ? bytes : QByteArray());
    QCOMPARE(!w->DBImage3->image().isNull(), loaded);
    // The click also posts the change; the dataset must not be left in edit state.
    QCOMPARE(f->books()->state(), dbkit::DatasetState::Browse);
}

void CardAttachmentsTest::pictureByDoubleClick()
{
    const QByteArray bytes = bitmap();
    f->dialogs.answerOpenFile(writeFile(files.filePath("p.bmp"), bytes));
    QTest::mouseDClick(w->DBImage3, Qt::LeftButton);
    QCOMPARE(storedPhoto(10), bytes);
    // And on the page with one card.
    w->PageControl->setCurrentWidget(w->TabSheet1);
    // Another book, so the picture found below can't be the one stored for book 10.
    f->moveTo(30);
    f->dialogs.answerOpenFile(files.filePath("p.bmp"));
    QTest::mouseClick(w->bInsertImage, Qt::LeftButton);
    QCOMPARE(storedPhoto(30), bytes);
    QVERIFY(!w->iPhoto->image().isNull());
}

void CardAttachmentsTest::document()
{
    attach(writeFile(files.filePath("report.doc"), "doc"));
    const QString doc = basa() + QStringLiteral("/10.doc");
    QVERIFY(f->messages().isEmpty());
    QCOMPARE(nameDir(), doc);
    QCOMPARE(stored(10), doc);
    QFile copy(doc);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("doc"));

    // A read-only previous copy goes all the same when the new one is there.
    QFile(doc).setPermissions(QFileDevice::ReadOwner);
    // A new extension means a new name, so 10.doc would stay behind unless it were removed.
    attach(writeFile(files.filePath("report.pdf"), "pdf"));
    QCOMPARE(stored(10), basa() + QStringLiteral("/10.pdf"));
    QVERIFY(QFileInfo::exists(basa() + QStringLiteral("/10.pdf")));
    QVERIFY(!QFileInfo::exists(doc));
    // The whole listing is compared, so a leftover temporary file would fail this too.
    QCOMPARE(QDir(basa()).entryList(QDir::Files), QStringList{QStringLiteral("10.pdf")});

    // The same extension again replaces the copy.
    attach(writeFile(files.filePath("other.pdf"), "pdf2"));
    QFile again(basa() + QStringLiteral("/10.pdf"));
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("pdf2"));
    QCOMPARE(QDir(basa()).entryList(QDir::Files), QStringList{QStringLiteral("10.pdf")});
}

void CardAttachmentsTest::documentNames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("copy");
    // The extension is looked for in the file name only. Taken from the whole path, the last stop
    // would give "10.2/readme".
    QTest::newRow("stop in the directory") << "v1.2/readme" << "10";
    QTest::newRow("no stop") << "readme" << "10";
    // Only what follows the last stop is kept: "book.tar.gz" gives "10.gz".
    QTest::newRow("two stops") << "book.tar.gz" << "10.gz";
    QTest::newRow("capitals kept") << "Scan.TIFF" << "10.TIFF";
}

void CardAttachmentsTest::documentNames()
{
    QFETCH(QString, source);
    QFETCH(QString, copy);
    attach(writeFile(files.filePath(source), "x"));
    QCOMPARE(stored(10), basa() + QLatin1Char('/') + copy);
    QVERIFY(QFileInfo::exists(basa() + QLatin1Char('/') + copy));
}

void CardAttachmentsTest::firstAttachmentCreatesBasa()
{
    // With the folder gone, attaching has to create it before it can copy.
    QVERIFY(QDir(basa()).removeRecursively());
    attach(writeFile(files.filePath("report.doc"), "doc"));
    QVERIFY(f->messages().isEmpty());
    QCOMPARE(stored(10), basa() + QStringLiteral("/10.doc"));
    QVERIFY(QFileInfo(basa()).isDir());
}

void CardAttachmentsTest::failedCopies_data()
{
    QTest::addColumn<QString>("basaState");
    QTest::addColumn<QString>("reason");   // %1 stands for the program's directory
    QTest::newRow("Basa is a file") << "file" << "%1Basa не является папкой";
    QTest::newRow("program directory is a file")
        << "parent" << "Папка %1Basa отсутствует и не может быть создана: часть пути не является папкой";
    QTest::newRow("Basa read-only") << "read-only" << "Не удалось создать файл в папке %1Basa: нет прав доступа";
}

void CardAttachmentsTest::failedCopies()
{
    QFETCH(QString, basaState);
    QFETCH(QString, reason);
    QVERIFY(QDir(basa()).removeRecursively());
    if (basaState == QLatin1String("file")) {
        writeFile(basa(), "not a directory");
    } else if (basaState == QLatin1String("parent")) {
        // The program's directory becomes an ordinary file, so Basa can't be created beneath it.
        const QString program = files.filePath(QStringLiteral("program"));
        writeFile(program, "a file, not a directory");
        f->dm->programDir = program + QLatin1Char('/');
    } else {
        // Root is not held back by permission bits, so the copy would succeed and the case would
        // prove nothing.
        if (geteuid() == 0)
            QSKIP("root writes into read-only directories");
        QDir().mkpath(basa());
        // Basa can still be listed and entered, but no file can be created in it.
        QFile(basa()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    attach(writeFile(files.filePath("report.doc"), "doc"));
    // programDir is read only now, because the "parent" case has changed it; the message names the
    // changed path.
    QCOMPARE(f->messages(), QStringList{kFailed + QLatin1Char('\n') + reason.arg(f->dm->programDir)});
    QVERIFY(nameDir().isEmpty());
    QCOMPARE(stored(10), QString());
    // Gives back write permission so that the folder can be cleaned up. In the "parent" case the
    // path doesn't exist and the call has no effect.
    QFile(basa()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void CardAttachmentsTest::reasonsAreRussian_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full") << int(ENOSPC) << "на диске нет места";
    QTest::newRow("quota") << int(EDQUOT) << "исчерпана дисковая квота";
    QTest::newRow("permission") << int(EACCES) << "нет прав доступа";
    QTest::newRow("read-only disk") << int(EROFS) << "диск доступен только для чтения";
    QTest::newRow("missing") << int(ENOENT) << "файл или папка не найдены";
}

void CardAttachmentsTest::reasonsAreRussian()
{
    QFETCH(int, error);
    QFETCH(QString, reason);
    // Calls the translation directly with an errno value, so no full disk or used-up quota has to
    // be arranged.
    QCOMPARE(data::reasonText(error), reason);
}

void CardAttachmentsTest::linksInBasaNeverReachOutside_data()
{
    QTest::addColumn<QString>("link");    // symbolic or hard
    QTest::addColumn<QString>("role");    // the previous copy, or the copy's own name
    QTest::newRow("symbolic link as the previous copy") << "symbolic" << "previous";
    QTest::newRow("hard link as the previous copy") << "hard" << "previous";
    QTest::newRow("symbolic link at the copy's name") << "symbolic" << "target";
    QTest::newRow("hard link at the copy's name") << "hard" << "target";
}

void CardAttachmentsTest::linksInBasaNeverReachOutside()
{
    QFETCH(QString, link);
    QFETCH(QString, role);
    const QString outside = writeFile(files.filePath("outside/secret.txt"), "secret");
    // Owner read only, so a change of mode made through the link would show below.
    QVERIFY(QFile(outside).setPermissions(QFileDevice::ReadOwner));
    // As the previous copy the link is 10.txt, which the new 10.doc replaces in NAME_DIR; as the
    // target it already occupies the name 10.doc.
    const QString name = basa() + (role == QLatin1String("previous") ? QStringLiteral("/10.txt")
                                                                     : QStringLiteral("/10.doc"));
    const QByteArray from = QFile::encodeName(outside), to = QFile::encodeName(name);
    // Writing or changing permissions through either kind of link would reach the outside file. A
    // hard link can't cross file systems, so both temporary directories must be on the same one.
    QCOMPARE(link == QLatin1String("symbolic") ? ::symlink(from, to) : ::link(from, to), 0);
    if (role == QLatin1String("previous")) {
        // Makes the card take the link for the book's current document; in the "target" role the
        // book has none.
        f->books()->edit();
        f->books()->field(QStringLiteral("NAME_DIR"))->setValue(name);
        f->books()->post();
    }
    attach(writeFile(files.filePath("report.doc"), "doc"));
    QVERIFY(f->messages().isEmpty());
    QCOMPARE(stored(10), basa() + QStringLiteral("/10.doc"));
    // The outside file keeps its bytes and its mode; only Basa's name went.
    QFile kept(outside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("secret"));
    // The mask keeps the owner, group and other bits and drops 0x0700, where Qt reports the
    // current user's own rights. Owner read gives, for example, 0x4400, and 0x4400 & 0x7077 =
    // 0x4000, which is ReadOwner.
    QCOMPARE(int(kept.permissions() & 0x7077), int(QFileDevice::ReadOwner));
    // QDir::System makes the listing include broken symbolic links, which would otherwise go
    // unnoticed.
    QCOMPARE(QDir(basa()).entryList(QDir::Files | QDir::System), QStringList{QStringLiteral("10.doc")});
    QFile copy(basa() + QStringLiteral("/10.doc"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("doc"));
}

void CardAttachmentsTest::failedCopyKeepsTheOldDocument()
{
    attach(writeFile(files.filePath("report.doc"), "doc"));
    const QString doc = basa() + QStringLiteral("/10.doc");
    QCOMPARE(stored(10), doc);
    // The chosen file is gone by the time it is copied.
    attach(files.filePath("vanished.pdf"));
    QCOMPARE(f->messages(), QStringList{kFailed + QStringLiteral("\nНе удалось прочитать %1: файл или папка не найдены")
                                                      .arg(files.filePath("vanished.pdf"))});
    QCOMPARE(stored(10), doc);
    QCOMPARE(nameDir(), doc);
    QVERIFY(QFileInfo::exists(doc));
    QCOMPARE(QDir(basa()).entryList(QDir::Files), QStringList{QStringLiteral("10.doc")});
    // Also when it would have replaced a copy of the same name.
    attach(files.filePath("vanished.doc"));
    QFile kept(doc);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("doc"));
}

void CardAttachmentsTest::foreignPreviousFileIsLeftAlone()
{
    // A NAME_DIR pointing outside Basa is never deleted.
    const QString foreign = writeFile(files.filePath("elsewhere/keep.txt"), "keep");
    f->books()->edit();
    f->books()->field(QStringLiteral("NAME_DIR"))->setValue(foreign);
    f->books()->post();
    // The foreign file is now the previous document, which a replacement would delete if it lay in
    // Basa.
    attach(writeFile(files.filePath("report.doc"), "doc"));
    QCOMPARE(stored(10), basa() + QStringLiteral("/10.doc"));
    QVERIFY(QFileInfo::exists(foreign));
}

void CardAttachmentsTest::previousCopyNamedByTheArchiveIsKept()
{
    attach(writeFile(files.filePath("report.doc"), "doc"));
    const QString doc = basa() + QStringLiteral("/10.doc");
    // The archived copy of the book names the same document.
    DM_frm->runStatements(data::forBook(data::kToArchive, 10));
    attach(writeFile(files.filePath("report.pdf"), "pdf"));
    QCOMPARE(stored(10), basa() + QStringLiteral("/10.pdf"));
    // The same change of extension removes 10.doc in document(). Here the archived record still
    // names it and would be left without its document.
    QVERIFY(QFileInfo::exists(doc));
}

void CardAttachmentsTest::tooLongCopyPathIsRefused()
{
    // 200 letters fit into one directory name, so the folder can be created, but they alone take
    // the copy's path past the 199 named in the message.
    const QString deep = files.filePath(QString(200, QLatin1Char('d')) + QLatin1Char('/'));
    QDir().mkpath(deep + QStringLiteral("Basa"));
    f->dm->programDir = deep;
    attach(writeFile(files.filePath("report.doc"), "doc"));
    QCOMPARE(f->messages().size(), 1);
    QVERIFY(f->messages()[0].startsWith(QStringLiteral("Ошибка|")));
    QVERIFY(f->messages()[0].contains(QStringLiteral("199")));
    // The refusal comes before anything is left in Basa, and NAME_DIR stays empty.
    QCOMPARE(QDir(deep + QStringLiteral("Basa")).entryList(QDir::Files), QStringList());
    QCOMPARE(stored(10), QString());
}

void CardAttachmentsTest::viewing()
{
    QList<QUrl> opened;
    TfCatalog::openDocument = [&](const QUrl& url) {
        opened << url;
        return false;  // what the desktop says is not looked at
    };
    w->PageControl3->setCurrentWidget(w->TabSheet8);
    // No document is attached yet: the card reports it and never calls the opener.
    QTest::mouseClick(w->bProsmotr, Qt::LeftButton);
    QCOMPARE(f->messages(), QStringList{QStringLiteral("Ошибка|Нет файла")});
    QVERIFY(opened.isEmpty());

    attach(writeFile(files.filePath("report.doc"), "doc"));
    QTest::mouseClick(w->bProsmotr, Qt::LeftButton);
    // The copy in Basa is opened, not the file that was chosen.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(basa() + QStringLiteral("/10.doc"))});
    // Still the one message from before the document was attached: the opener's false adds none.
    QCOMPARE(f->messages().size(), 1);
    QVERIFY(f->errors().isEmpty());
}

QTEST_MAIN(CardAttachmentsTest)
#include "tst_attachments.moc"
