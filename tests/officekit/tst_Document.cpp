/*
 * Exercises officekit::Document on real zip packages in a temporary directory: opening,
 * placeholder replacement, saving under another name, and the errors of open and saveAs. Before
 * each test init() puts a fresh copy of the card template into the shared directory, so a test
 * never sees a template changed by the one before. Results are checked by reopening the saved file
 * and, for content types and styles, by reading raw zip entries with QuaZip, independently of
 * Document. Packages built by writePackage() serve the cases that need a package of known content.
 */
#include "CardFiles.h"
#include "Document.h"
#include "Error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <map>

using officekit::Document;

namespace {

const QByteArray kDocumentType = "wordprocessingml.document.main+xml";
const QByteArray kTemplateType = "wordprocessingml.template.main+xml";

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array instead of failing the test here.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QByteArray readEntry(const QString& zipPath, const QString& name)
{
    QuaZip zip(zipPath);
    // The entry has to be made current before it is opened, because QuaZipFile reads whichever
    // entry the archive stands on. A missing archive or entry gives an empty array, so a
    // contains() check on the result is false.
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return {};
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    return entry.readAll();
}

void writePackage(const QString& path, const std::map<QString, QByteArray>& parts)
{
    // std::map hands out the parts sorted by name, not in the order of the caller's list. Each
    // entry is closed before the next is opened, since the archive writes one at a time, and
    // zip.close() writes the central directory that makes the file readable as a zip.
    QuaZip zip(path);
    QVERIFY(zip.open(QuaZip::mdCreate));
    for (const auto& [name, data] : parts) {
        QuaZipFile entry(&zip);
        QVERIFY(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        entry.write(data);
        entry.close();
    }
    zip.close();
}

const QByteArray kContentTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/word/main.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
// The target is absolute from the package root: /word/main.xml means the zip entry word/main.xml,
// which is stored without the leading slash.
const QByteArray kRelsToMain =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"/word/main.xml\"/></Relationships>";
const QByteArray kMainPart =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
    "<w:p><w:r><w:t>main @1</w:t></w:r></w:p></w:body></w:document>";

} // namespace

class TestDocument : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_template;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_template = officekit::cardTemplatePath(m_dir.path());
        // QFile::copy does not overwrite, so the copy left by the previous test has to go first.
        // On the first run there is nothing to remove, hence the ignored result.
        QFile::remove(m_template);
        QVERIFY(QFile::copy(QStringLiteral(OFFICEKIT_CARD_TEMPLATE), m_template));
    }

    void fillCardTemplate()
    {
        // Hashed before the template is opened, so the comparison at the end covers opening,
        // replacing and saving.
        const QByteArray before = fileHash(m_template);
        const QString card = officekit::filledCardPath(m_dir.path());

        Document doc = Document::open(m_template);
        QVERIFY(doc.plainText().contains("@1"));
        QVERIFY(doc.replaceFirst("@1", "Иванов, И. И.\r   Физика : учебник / И. И. Иванов. - М. : Наука, 2001. - 320 c."));
        QVERIFY(doc.replaceFirst("@2", "53"));
        QVERIFY(doc.replaceFirst("@3", "И20"));
        QVERIFY(doc.replaceFirst("@4", "22.3"));
        doc.saveAs(card);

        const QString text = Document::open(card).plainText();
        // @1 is replaced first but comes out fourth, because the order is that of the template's
        // layout; the \r in its value makes it lines four and five.
        QCOMPARE(text.split(u'\n').mid(0, 5),
                 QStringList({"53", "И20", "22.3", "Иванов, И. И.",
                              "   Физика : учебник / И. И. Иванов. - М. : Наука, 2001. - 320 c."}));
        QVERIFY(!text.contains(u'@'));

        // The copy opens as a document; the template is untouched.
        const QByteArray types = readEntry(card, "[Content_Types].xml");
        QVERIFY(types.contains(kDocumentType));
        QVERIFY(!types.contains(kTemplateType));
        QCOMPARE(readEntry(card, "word/styles.xml"), readEntry(m_template, "word/styles.xml"));
        QCOMPARE(fileHash(m_template), before);
        QVERIFY(Document::open(m_template).plainText().contains("@1"));
    }

    void saveAsTemplateKeepsTemplateType()
    {
        const QString copy = m_dir.filePath("copy.dotx");
        // Counterpart of the card test: a .dotx target keeps the template content type that the
        // filled card has to lose.
        Document::open(m_template).saveAs(copy);
        QVERIFY(readEntry(copy, "[Content_Types].xml").contains(kTemplateType));
    }

    void mainPartNamedByRelationships()
    {
        const QString path = m_dir.filePath("renamed.docx");
        writePackage(path, {{"[Content_Types].xml", kContentTypes},
                            {"_rels/.rels", kRelsToMain},
                            {"word/main.xml", kMainPart}});
        // The main part can be found only through _rels/.rels, as the package has no
        // word/document.xml. Reopening the output shows that saveAs() wrote the change to the
        // renamed part too: "main @1" becomes "main x".
        Document doc = Document::open(path);
        QVERIFY(doc.replaceFirst("@1", "x"));
        doc.saveAs(m_dir.filePath("out.docx"));
        QCOMPARE(Document::open(m_dir.filePath("out.docx")).plainText(), "main x");
    }

    void openFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "nothing.dotx";
        QTest::newRow("not a zip") << "text.dotx";
        QTest::newRow("no main part") << "empty.dotx";
        QTest::newRow("malformed main part") << "broken.dotx";
    }

    void openFails()
    {
        QFETCH(QString, name);
        // For nothing.dotx no branch below applies, so the path stays without a file.
        const QString path = m_dir.filePath(name);
        if (name == "text.dotx") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("@1 @2 @3 @4");
        } else if (name == "empty.dotx") {
            // The content types name /word/main.xml, but the package holds neither the
            // relationship nor the part itself.
            writePackage(path, {{"[Content_Types].xml", kContentTypes}});
        } else if (name == "broken.dotx") {
            // The first 60 bytes end inside the xmlns:w value of the root tag, so the part exists
            // and is found but is not well-formed XML.
            writePackage(path, {{"[Content_Types].xml", kContentTypes},
                                {"_rels/.rels", kRelsToMain},
                                {"word/main.xml", kMainPart.left(60)}});
        }
        try {
            Document::open(path);
            QFAIL("opened");
        } catch (const officekit::Error& e) {
            QVERIFY2(e.message().contains(name), qPrintable(e.message()));
        }
    }

    void saveAsFails_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("no such directory") << "missing/dir/Katalogka1.docx";
        QTest::newRow("a directory") << ".";
    }

    void saveAsFails()
    {
        QFETCH(QString, target);
        const Document doc = Document::open(m_template);
        try {
            // With "." the path is the temporary directory itself, which exists but cannot be
            // written as a file. Both rows have to end in the same message.
            doc.saveAs(m_dir.filePath(target));
            QFAIL("saved");
        } catch (const officekit::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Не удалось записать")), qPrintable(e.message()));
        }
    }
};

// A plain QCoreApplication is enough, so these tests need no display.
QTEST_GUILESS_MAIN(TestDocument)
#include "tst_Document.moc"
