// The "Сервис" windows on a started data module, driven through their
// controls: labels for the current book, the book list and a range of
// inventory numbers; a printed label scanned back into the catalogue card's
// quick find ("штрих-код", the code, Enter) finds the book; a backup taken
// from the backup window while the module holds the database open.

#include "CardWindowFixture.h"

#include "backup/DailyBackup.h"
#include "backup/TfBackup.h"
#include "backup/VerifiedCopy.h"
#include "labels/TfLabels.h"
#include "reportkit/PageView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

QStringList codesOf(const QList<labels::LabelItem>& items)
{
    QStringList out;
    for (const labels::LabelItem& i : items)
        out << QString::number(i.code) + QLatin1Char('/') + i.inventoryNumber;
    return out;
}

// What a scanner reads off page `index` of the preview's report, at 300 dpi.
QStringList scan(const reportkit::PreparedReport& report, int index)
{
    const double pxPerMm = 300 / 25.4;
    QImage image(qRound(report.page.sizeMm().width() * pxPerMm), qRound(report.page.sizeMm().height() * pxPerMm),
                 QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    report.paintPage(painter, index, pxPerMm);
    painter.end();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("scan.png"));
    image.save(file);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), file});
    zbar.waitForFinished(30000);
    QStringList found = QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    found.removeDuplicates();
    found.sort();
    return found;
}

// Clicks a radio button or check box on its indicator, as a person aims.
void pick(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

} // namespace

class ServiceWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<CardWindowFixture>(); }
    void cleanup() { f.reset(); }

    void labelsForTheCurrentBookTheListAndARange();
    void aScannedLabelFindsTheBookInTheCard();
    void backupWindowCopiesWhatWasJustTyped();

private:
    TfLabels* openLabels()
    {
        auto* w = new TfLabels;
        f->windows << w;
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("labels window not shown");
        return w;
    }
    std::unique_ptr<CardWindowFixture> f;
};

void ServiceWindowsTest::labelsForTheCurrentBookTheListAndARange()
{
    TfLabels* w = openLabels();
    QCOMPARE(w->windowTitle(), QStringLiteral("Этикетки"));
    f->moveTo(10);
    QCOMPARE(codesOf(w->run().items), (QStringList{"10/И-1", "10/И-2", "10/И-3"}));

    // The book list in its order (by name), back on the book it was on.
    pick(w->rbList);
    QCOMPARE(codesOf(w->run().items), (QStringList{"20/И-20", "30/", "10/И-1", "10/И-2", "10/И-3", "40/"}));
    QCOMPARE(f->currentCode(), 10);

    pick(w->rbRange);
    QVERIFY(w->eFrom->isEnabled());
    w->eFrom->setText(QStringLiteral("И-2"));
    w->eTo->setText(QStringLiteral("И-20"));
    QCOMPARE(codesOf(w->run().items), (QStringList{"10/И-2", "10/И-3", "20/И-20"}));

    // The stock decides how far the start may go.
    w->cbLayout->setCurrentIndex(w->cbLayout->findData(QStringLiteral("a4-4x10")));
    QCOMPARE(w->seStart->maximum(), 40);
    w->cbLayout->setCurrentIndex(w->cbLayout->findData(QStringLiteral("roll-58x40")));
    QVERIFY(!w->seStart->isEnabled());

    // An empty range says so and opens no preview.
    w->eFrom->setText(QStringLiteral("Я-1"));
    w->eTo->setText(QStringLiteral("Я-2"));
    QTest::mouseClick(w->bPreview, Qt::LeftButton);
    QVERIFY(!w->preview());
    QCOMPARE(f->messages(), QStringList{QStringLiteral("Этикетки|Нет книг для этикеток")});

    // Many labels are prepared only when the librarian says yes ("Нет" is
    // the default answer).
    TfLabels::askAbove = 5;
    pick(w->rbList);
    w->cbLayout->setCurrentIndex(w->cbLayout->findData(QStringLiteral("a4-3x8")));
    w->seStart->setValue(20);  // the six reach onto a second sheet
    f->dialogs.answerConfirm(false);
    QTest::mouseClick(w->bPreview, Qt::LeftButton);
    QVERIFY(!w->preview());
    QCOMPARE(f->dialogs.calls(uikit::ScriptedDialogs::Kind::Confirm).last().text,
             QStringLiteral("Будет подготовлено этикеток: 6 (листов: 2). Продолжить?"));
    f->dialogs.answerConfirm(true);
    QTest::mouseClick(w->bPreview, Qt::LeftButton);
    TfLabels::askAbove = 500;
    QVERIFY(w->preview());
}

void ServiceWindowsTest::aScannedLabelFindsTheBookInTheCard()
{
    f->moveTo(20);
    TfLabels* w = openLabels();
    w->seStart->setValue(4);
    QTest::mouseClick(w->bPreview, Qt::LeftButton);
    QVERIFY(w->preview());
    const reportkit::PreparedReport& sheet = w->preview()->report();
    QCOMPARE(sheet.pageCount(), 1);
    QCOMPARE(scan(sheet, 0), (QStringList{QStringLiteral("20"), QStringLiteral("И-20")}));
    w->preview()->close();

    // The scanner types the code and Enter into the card's pattern box with
    // the criterion "штрих-код"; the found list holds the book, and picking
    // it moves the card there.
    f->moveTo(40);
    TfCatalog* card = f->open();
    card->BoxFind->setCurrentIndex(5);
    QCOMPARE(card->BoxFind->currentText(), QStringLiteral("штрих-код"));
    card->EditFind->setFocus();
    QTest::keyClicks(card->EditFind, QStringLiteral("20"));
    QTest::keyClick(card->EditFind, Qt::Key_Return);
    QCOMPARE(columnTexts(card->GridFind), QStringList{QStringLiteral("Алгебра")});
    clickCell(card->GridFind, 0);
    QCOMPARE(f->currentCode(), 20);
    QVERIFY(f->errors().isEmpty());
}

void ServiceWindowsTest::backupWindowCopiesWhatWasJustTyped()
{
    QTemporaryDir dir;
    f->dm->programDir = dir.path() + QLatin1Char('/');
    auto* w = new TfBackup;
    f->windows << w;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("Резервная копия"));
    QCOMPARE(w->lDatabase->text(), f->db.catalogue.name);
    QVERIFY(w->eFile->text().startsWith(dir.path() + QStringLiteral("/backup/shelfwise-")));
    QVERIFY(!w->cbDaily->isChecked());

    // A title typed and not yet posted goes into the copy.
    f->moveTo(30);
    f->books()->edit();
    f->books()->field(QStringLiteral("NAME_BOOK"))->setValue(QStringLiteral("Механика сплошных сред"));
    const QString file = dir.filePath(QStringLiteral("window.fbk"));
    w->eFile->setText(file);
    if (!f->db.catalogue.options.password.isEmpty())
        f->dialogs.answerPassword(f->db.catalogue.options.password);
    QTest::mouseClick(w->bBackup, Qt::LeftButton);
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join(QLatin1Char('\n'))));
    QCOMPARE(w->pbProgress->value(), 100);
    QVERIFY2(w->lResult->text().contains(QStringLiteral("проверена восстановлением")), qPrintable(w->lResult->text()));
    QVERIFY(f->books()->active());

    const QString copy = dir.filePath(QStringLiteral("copy.fdb"));
    QVERIFY(backup::restoreVerified(file, copy, {}, false).verified);
    {
        dbkit::Session look(copy);
        QCOMPARE(look.scalar(QStringLiteral("select NAME_BOOK from T_BOOKS where CODE_BOOK = 30")).toString(),
                 QStringLiteral("Механика сплошных сред"));
    }

    // The daily switch is kept beside the program.
    pick(w->cbDaily);
    QVERIFY(backup::DailyBackup(f->dm->programDir).enabled());
}

QTEST_MAIN(ServiceWindowsTest)
#include "tst_windows.moc"
