// The card text by number of main authors, the description's pieces and the
// main-author rule, from plain values.

#include "catalog/CardText.h"

#include <QtTest>

using catalog::CardAuthor;
using catalog::CardInputs;

// Lets QTest carry CardInputs in a data column. The macro has to stand at global scope, outside
// the unnamed namespace below.
Q_DECLARE_METATYPE(CardInputs)

namespace {

// Everything but the authors is fixed, and note and series stay empty, so each expected text is a
// heading that varies followed by kDescription.
CardInputs book(QList<CardAuthor> authors)
{
    CardInputs in;
    in.title = QStringLiteral("Физика");
    in.edition = QStringLiteral("2-е изд.");
    in.publisher = QStringLiteral("Наука");
    in.year = QStringLiteral("1999");
    in.pages = QStringLiteral("320");
    in.authors = std::move(authors);
    return in;
}

// Gives the category that counts as a main author; contributors are spelled out with their own
// category where they are needed.
CardAuthor author(const char* name) { return {QString::fromUtf8(name), QStringLiteral("автор")}; }

// The description of book(): edition, publisher, year and pages. The blank before the comma
// belongs to the expected text.
const QString kDescription = QStringLiteral("2-е изд. - Наука , 1999 - 320 c.");

} // namespace

class CardTextTest : public QObject {
    Q_OBJECT
private slots:
    void byMainAuthors_data();
    void byMainAuthors();
    void description_data();
    void description();
    void mainAuthor_data();
    void mainAuthor();
};

// The number of main authors picks the layout. One or two are named above the title; with three,
// the first stands there with "и др." and all three follow the slash; from four on there is no
// line above, and the first three follow the slash. Blanks and dashes differ between layouts and
// are compared exactly: "/  - " with one main author, "/ - " with two.
void CardTextTest::byMainAuthors_data()
{
    QTest::addColumn<CardInputs>("inputs");
    QTest::addColumn<QString>("expected");

    const CardAuthor a1 = author("Иванов"), a2 = author("Петров"), a3 = author("Сидоров"),
                     a4 = author("Козлов"), a5 = author("Орлов");
    const CardAuthor editor{QStringLiteral("Смирнов"), QStringLiteral("ред.")};
    const CardAuthor compiler{QStringLiteral("Белов"), QStringLiteral("сост.")};

    QTest::newRow("no authors") << book({}) << QStringLiteral("   Физика /  - ") + kDescription;
    QTest::newRow("0 main, 2 contributors")
        << book({editor, compiler}) << QStringLiteral("   Физика / ред. Смирнов , сост. Белов - ") + kDescription;
    QTest::newRow("1 main") << book({a1}) << QStringLiteral("Иванов\r   Физика /  - ") + kDescription;
    QTest::newRow("1 main, 1 contributor")
        << book({a1, editor}) << QStringLiteral("Иванов\r   Физика / ред. Смирнов - ") + kDescription;
    // Main authors and contributors are sorted out by category, so an editor listed first does not
    // take the heading.
    QTest::newRow("contributor listed first")
        << book({editor, a1}) << QStringLiteral("Иванов\r   Физика / ред. Смирнов - ") + kDescription;
    QTest::newRow("2 main") << book({a1, a2}) << QStringLiteral("Иванов , Петров\r   Физика / - ") + kDescription;
    QTest::newRow("2 main, 1 contributor")
        << book({a1, editor, a2}) << QStringLiteral("Иванов , Петров\r   Физика /ред. Смирнов - ") + kDescription;
    QTest::newRow("3 main")
        << book({a1, a2, a3})
        << QStringLiteral("Иванов и др.\r   Физика / Иванов , Петров , Сидоров  - ") + kDescription;
    QTest::newRow("3 main, 1 contributor")
        << book({a1, a2, a3, editor})
        << QStringLiteral("Иванов и др.\r   Физика / Иванов , Петров , Сидоров ред. Смирнов - ") + kDescription;
    QTest::newRow("4 main")
        << book({a1, a2, a3, a4})
        << QStringLiteral("   Физика / Иванов , Петров , Сидоров и др. - - ") + kDescription;
    // Козлов and Орлов, the fourth and fifth main authors, are covered by "и др.", while both
    // contributors are still named, in the order they were listed.
    QTest::newRow("5 main, 2 contributors")
        << book({a1, editor, a2, a3, a4, compiler, a5})
        << QStringLiteral("   Физика / Иванов , Петров , Сидоров и др. -ред. Смирнов , сост. Белов - ") + kDescription;
}

void CardTextTest::byMainAuthors()
{
    QFETCH(CardInputs, inputs);
    QFETCH(QString, expected);
    QCOMPARE(catalog::cardText(inputs), expected);
}

void CardTextTest::description_data()
{
    QTest::addColumn<CardInputs>("inputs");
    QTest::addColumn<QString>("expected");

    // A note is added after a colon and a series in brackets with a stop of its own; both are left
    // out entirely when empty.
    CardInputs all = book({});
    all.note = QStringLiteral("ветхая");
    all.series = QStringLiteral("Библиотека студента");
    QTest::newRow("every piece") << all << kDescription + QStringLiteral(":ветхая -(Библиотека студента.)");

    // Without an edition its dash goes too, so the text begins with the publisher.
    CardInputs noEdition = book({});
    noEdition.edition.clear();
    QTest::newRow("no edition") << noEdition << QStringLiteral("Наука , 1999 - 320 c.");

    // Publisher, year and pages keep their separators even when empty, which leaves " ,  -  c." of
    // a description with no values.
    CardInputs bare;
    QTest::newRow("nothing at all") << bare << QStringLiteral(" ,  -  c.");

    CardInputs noPages = book({});
    noPages.pages.clear();
    QTest::newRow("no pages") << noPages << QStringLiteral("2-е изд. - Наука , 1999 -  c.");

    // Copied from noEdition, so the series is seen to follow the pages directly when there is no
    // note between them.
    CardInputs seriesOnly = noEdition;
    seriesOnly.series = QStringLiteral("Серия");
    QTest::newRow("series without note") << seriesOnly << QStringLiteral("Наука , 1999 - 320 c. -(Серия.)");
}

void CardTextTest::description()
{
    QFETCH(CardInputs, inputs);
    QFETCH(QString, expected);
    QCOMPARE(catalog::cardDescription(inputs), expected);
    // The description always ends the card text.
    QVERIFY(catalog::cardText(inputs).endsWith(QStringLiteral(" - ") + expected));
}

// Case is ignored but blanks are not trimmed, and the letters must be Cyrillic: "Автор" counts,
// "автор " and the Latin "ABTOP" do not.
void CardTextTest::mainAuthor_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("main");
    QTest::newRow("upper") << QStringLiteral("АВТОР") << true;
    QTest::newRow("lower") << QStringLiteral("автор") << true;
    QTest::newRow("capitalised") << QStringLiteral("Автор") << true;
    QTest::newRow("trailing blank") << QStringLiteral("автор ") << false;
    QTest::newRow("leading blank") << QStringLiteral(" автор") << false;
    QTest::newRow("Latin look-alike") << QStringLiteral("ABTOP") << false;
    QTest::newRow("editor") << QStringLiteral("редактор") << false;
    QTest::newRow("empty") << QString() << false;
}

void CardTextTest::mainAuthor()
{
    QFETCH(QString, category);
    QFETCH(bool, main);
    QCOMPARE(catalog::isMainAuthor(category), main);
    // A trailing-blank category is listed among the contributors, category first.
    CardInputs in = book({{QStringLiteral("Иванов"), category}});
    // Checks the rule through the card as well: the name followed by a carriage return opens the
    // text only when the category counts as main. Otherwise the text begins with the blanks before
    // the title.
    QCOMPARE(catalog::cardText(in).startsWith(QStringLiteral("Иванов\r")), main);
}

// Only plain values are handled, so the test runs without an application object.
QTEST_APPLESS_MAIN(CardTextTest)
#include "tst_cardtext.moc"
