// Printing the catalogue card through the word-processor hooks: nothing real
// opens or prints.

#include "CardWindowFixture.h"
#include "data/DM.h"
#include "officekit/CardFiles.h"
#include "officekit/Document.h"
#include "officekit/WordProcessor.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPushButton>

namespace {

// Returns an empty array when the file cannot be opened, so a template that has vanished compares
// unequal to the hash taken while it was there.
QByteArray hashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

} // namespace

class CardPrintTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f = std::make_unique<CardWindowFixture>();
        templatePath = officekit::cardTemplatePath(f->dm->programDir);
        // QFile::copy refuses to overwrite, so this also needs a program directory that holds no
        // template yet. The fixture has to exist first because both paths are built from its
        // programDir.
        QVERIFY(QFile::copy(QStringLiteral(CARD_TEMPLATE), templatePath));
        cardPath = officekit::filledCardPath(f->dm->programDir);
        shown.clear();
        printed.clear();
        // The hooks sit on a shared object and capture this test object, so they are installed
        // again before each test, together with emptied logs.
        auto& word = officekit::WordProcessor::shared();
        word.setOpener([this](const QUrl& url) {
            shown << url.toLocalFile();
            return true;
        });
        // The probe reads the member when it is called, not now, so a test can take the printer
        // away after init() has run.
        word.setPrinterProbe([this] { return printerThere; });
        word.setProgramProbe([](const QString&) { return true; });
        word.setPrintCommand({QStringLiteral("print-card")});
        word.setRunner([this](const QString& program, const QStringList& arguments) {
            printed << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
            return officekit::WordProcessor::RunResult{true, 0, false, QString()};
        });
        // One test object serves the whole run, and noPrinterIsAnError() leaves this false.
        printerThere = true;
        w = f->open();
        f->moveTo(10);
    }
    void cleanup() { f.reset(); }

    void editorModeShowsTheFilledCard();
    void printModeSavesAndPrints();
    void noPrinterIsAnError();
    void printsTheSeriesTheListStandsAt();
    void missingTemplateIsAnError();
    void templateWithoutAPlaceholder();

private:
    // Reads the card back from disk, so the tests check what was saved and not what some document
    // object still holds in memory.
    QString cardText() const { return officekit::Document::open(cardPath).plainText(); }

    std::unique_ptr<CardWindowFixture> f;
    TfCatalog* w = nullptr;
    QString templatePath, cardPath;
    QStringList shown, printed;
    bool printerThere = true;
};

void CardPrintTest::editorModeShowsTheFilledCard()
{
    // Filling the card must leave the template as it was, or the next card would start from this
    // one's text.
    const QByteArray before = hashOf(templatePath);
    QTest::mouseClick(w->Print, Qt::LeftButton);
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join('\n')));
    QCOMPARE(shown, QStringList{QFileInfo(cardPath).absoluteFilePath()});
    QVERIFY(printed.isEmpty());
    QCOMPARE(hashOf(templatePath), before);

    const QString text = cardText();
    // Иванов is the main author, Смирнов the editor; the series list stands at its first row.
    QVERIFY2(text.contains(QStringLiteral("Иванов И. И.")), qPrintable(text));
    // The three leading spaces and the blank before the comma are part of the expected layout, so
    // the text is compared exactly as the card builds it.
    QVERIFY2(text.contains(QStringLiteral("   Физика / ред. Смирнов С. С. - 2-е изд. - Наука , 1999 - 320 c.:ветхая "
                                          "-(Библиотека студента.)")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("22.3я73")));
    QVERIFY(text.contains(QStringLiteral("И20")));
    for (const char* placeholder : {"@1", "@2", "@3", "@4"})
        QVERIFY2(!text.contains(QLatin1String(placeholder)), placeholder);
    // Reading the authors leaves their list at its last row.
    QCOMPARE(f->dm->tAutorsBook->recNo(), 2);
}

void CardPrintTest::printModeSavesAndPrints()
{
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join('\n')));
    QVERIFY(shown.isEmpty());
    QCOMPARE(printed, QStringList{QStringLiteral("print-card ") + QFileInfo(cardPath).absoluteFilePath()});
    QVERIFY(cardText().contains(QStringLiteral("Физика")));
}

void CardPrintTest::noPrinterIsAnError()
{
    printerThere = false;
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
    QCOMPARE(f->errors(), QStringList{officekit::WordProcessor::kNoPrinter});
    QVERIFY(printed.isEmpty());
}

void CardPrintTest::printsTheSeriesTheListStandsAt()
{
    // The series is chosen by the row its list stands at. Book 10 gave the first row's series in
    // editorModeShowsTheFilledCard(); here last() is called again after moveTo(10), and the card
    // must name the other one.
    f->dm->tBetw_Series->last();
    // A book of no authors starts with the indented title.
    f->moveTo(30);
    QTest::mouseClick(w->Print, Qt::LeftButton);
    // Empty fields leave their separators standing: with no editor, edition, publisher, year or
    // pages the line shrinks to the title and bare punctuation.
    QVERIFY(cardText().contains(QStringLiteral("   Механика /  -  ,  -  c.")));
    f->moveTo(10);
    f->dm->tBetw_Series->last();
    QTest::mouseClick(w->Print, Qt::LeftButton);
    const QString text = cardText();
    QVERIFY2(text.contains(QStringLiteral("-(Учебники.)")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Библиотека студента")));
}

void CardPrintTest::missingTemplateIsAnError()
{
    QVERIFY(QFile::remove(templatePath));
    QTest::mouseClick(w->Print, Qt::LeftButton);
    QCOMPARE(f->errors().size(), 1);
    QVERIFY(shown.isEmpty());
    // The failure must come before anything is written, so no half-made card is left at the target
    // path.
    QVERIFY(!QFileInfo::exists(cardPath));
}

void CardPrintTest::templateWithoutAPlaceholder()
{
    // A template that has no place for the additional index.
    {
        officekit::Document plain = officekit::Document::open(templatePath);
        // Removing "@4" takes away the place where 22.3я73 went in the first test. The card must
        // still print without an error, just lacking that value, while the other placeholders are
        // filled as usual.
        QVERIFY(plain.replaceFirst(QStringLiteral("@4"), QString()));
        plain.saveAs(templatePath);
    }
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join('\n')));
    QCOMPARE(printed.size(), 1);
    const QString text = cardText();
    QVERIFY2(text.contains(QStringLiteral("   Физика / ")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("И20")));
    QVERIFY(!text.contains(QStringLiteral("22.3я73")));
}

QTEST_MAIN(CardPrintTest)
#include "tst_print.moc"
