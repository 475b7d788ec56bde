// The picture and the attached document of a book through the card's
// buttons, with real files in temporary directories.

#include "data/Statements.h"
#include "CardWindowFixture.h"
#include "data/DM.h"
#include "uikit/DbImage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>

#include <unistd.h>

namespace {

const QString kFailed = QStringLiteral("Ошибка|Не удалось скопировать файл");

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
        TfCatalog::openDocument = [](const QUrl&) { return true; };
        f.reset();
    }

    void picture_data();
    void picture();
    void pictureByDoubleClick();
    void document();
    void documentNames_data();
    void documentNames();
    void failedCopies_data();
    void failedCopies();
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
        QSqlQuery q(f->db.catalogue.db());
        f->db.catalogue.db().commit();
        q.exec(QStringLiteral("select NAME_DIR from T_BOOKS where CODE_BOOK = %1").arg(code));
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    QByteArray storedPhoto(int code) const
    {
        QSqlQuery q(f->db.catalogue.db());
        f->db.catalogue.db().commit();
        q.exec(QStringLiteral("select PHOTO from T_BOOKS where CODE_BOOK = %1").arg(code));
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }
    void attach(const QString& path)
    {
        f->dialogs.answerOpenFile(path);
        w->PageControl3->setCurrentWidget(w->TabSheet8);
        QTest::mouseClick(w->bAdd, Qt::LeftButton);
    }

    std::unique_ptr<CardWindowFixture> f;
    TfCatalog* w = nullptr;
    QTemporaryDir files;
};

void CardAttachmentsTest::picture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("photo.bmp") << "photo.bmp" << true;
    QTest::newRow("PHOTO.BMP") << "PHOTO.BMP" << true;
    QTest::newRow("photo.Bmp") << "photo.Bmp" << true;
    QTest::newRow("photo.jpg") << "photo.jpg" << false;
    QTest::newRow("bmp without a stop") << "photobmp" << false;
    QTest::newRow("cancelled") << "" << false;
}

void CardAttachmentsTest::picture()
{
    QFETCH(QString, name);
    QFETCH(bool, loaded);
    const QByteArray bytes = bitmap();
    f->dialogs.answerOpenFile(name.isEmpty() ? QString() : writeFile(files.filePath(name), bytes));
    QTest::mouseClick(w->BitBtn12, Qt::LeftButton);
    const auto choices = f->dialogs.calls(uikit::ScriptedDialogs::Kind::OpenFile);
    QCOMPARE(choices.size(), 1);
    QCOMPARE(choices[0].text, QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
    QVERIFY(f->messages().isEmpty());
    QVERIFY(f->errors().isEmpty());
    QCOMPARE(storedPhoto(10), loaded ? bytes : QByteArray());
    QCOMPARE(!w->DBImage3->image().isNull(), loaded);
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
    attach(writeFile(files.filePath("report.pdf"), "pdf"));
    QCOMPARE(stored(10), basa() + QStringLiteral("/10.pdf"));
    QVERIFY(QFileInfo::exists(basa() + QStringLiteral("/10.pdf")));
    QVERIFY(!QFileInfo::exists(doc));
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
    QTest::newRow("stop in the directory") << "v1.2/readme" << "10";
    QTest::newRow("no stop") << "readme" << "10";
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

void CardAttachmentsTest::failedCopies_data()
{
    QTest::addColumn<QString>("basaState");
    QTest::newRow("Basa missing") << "missing";
    QTest::newRow("Basa is a file") << "file";
    QTest::newRow("Basa read-only") << "read-only";
}

void CardAttachmentsTest::failedCopies()
{
    QFETCH(QString, basaState);
    if (basaState == QLatin1String("missing")) {
        QVERIFY(QDir(basa()).removeRecursively());
    } else if (basaState == QLatin1String("file")) {
        QVERIFY(QDir(basa()).removeRecursively());
        writeFile(basa(), "not a directory");
    } else {
        if (geteuid() == 0)
            QSKIP("root writes into read-only directories");
        QFile(basa()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    attach(writeFile(files.filePath("report.doc"), "doc"));
    QCOMPARE(f->messages(), QStringList{kFailed});
    QVERIFY(nameDir().isEmpty());
    QCOMPARE(stored(10), QString());
    QFile(basa()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void CardAttachmentsTest::failedCopyKeepsTheOldDocument()
{
    attach(writeFile(files.filePath("report.doc"), "doc"));
    const QString doc = basa() + QStringLiteral("/10.doc");
    QCOMPARE(stored(10), doc);
    // The chosen file is gone by the time it is copied.
    attach(files.filePath("vanished.pdf"));
    QCOMPARE(f->messages(), QStringList{kFailed});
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
    QVERIFY(QFileInfo::exists(doc));
}

void CardAttachmentsTest::tooLongCopyPathIsRefused()
{
    const QString deep = files.filePath(QString(200, QLatin1Char('d')) + QLatin1Char('/'));
    QDir().mkpath(deep + QStringLiteral("Basa"));
    f->dm->programDir = deep;
    attach(writeFile(files.filePath("report.doc"), "doc"));
    QCOMPARE(f->messages().size(), 1);
    QVERIFY(f->messages()[0].startsWith(QStringLiteral("Ошибка|")));
    QVERIFY(f->messages()[0].contains(QStringLiteral("199")));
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
    QTest::mouseClick(w->bProsmotr, Qt::LeftButton);
    QCOMPARE(f->messages(), QStringList{QStringLiteral("Ошибка|Нет файла")});
    QVERIFY(opened.isEmpty());

    attach(writeFile(files.filePath("report.doc"), "doc"));
    QTest::mouseClick(w->bProsmotr, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(basa() + QStringLiteral("/10.doc"))});
    QCOMPARE(f->messages().size(), 1);
    QVERIFY(f->errors().isEmpty());
}

QTEST_MAIN(CardAttachmentsTest)
#include "tst_attachments.moc"
