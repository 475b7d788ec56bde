/*
 * Checks how DocumentXml finds and replaces placeholders in WordprocessingML held in memory, with
 * no zip package involved. The helpers build a small document around a body fragment; the tests
 * then compare plainText(), in which paragraphs are joined by a newline, and where structure
 * matters the XML from toXml(). The table-driven test also parses its own output again, so a value
 * that is wrongly escaped or loses its blanks shows up there.
 */
#include "DocumentXml.h"
#include "Error.h"

#include <QTest>
#include <QXmlStreamReader>

using officekit::DocumentXml;

namespace {

QByteArray document(const QString& body)
{
    // The body goes in as markup, unescaped. The w:sectPr added at the end counts in tests that
    // look for section breaks.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
               "<w:body>%1<w:sectPr/></w:body></w:document>")
        .arg(body)
        .toUtf8();
}

QString para(const QString& text)
{
    // The text is not escaped either, so it has to be valid XML content. xml:space="preserve"
    // keeps blanks at its ends significant.
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
}

// Element names of the result, in document order, for checks of structure.
QStringList elementPath(const QByteArray& xml, const QString& name, const QString& attribute = {})
{
    // Holds one item for each element called name: the value of the attribute, or an empty string
    // when it is absent, so size() counts the elements. With namespace processing off, names are
    // compared with their prefix, as in "w:b".
    QStringList found;
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == name)
            found.append(reader.attributes().value(attribute).toString());
    return found;
}

} // namespace

class TestDocumentXml : public QObject {
    Q_OBJECT

private slots:
    void replaceFirst_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("text");

        QTest::newRow("whole run") << para("Шифр: @2.") << "@2" << "53" << true << "Шифр: 53.";
        // The match runs over "x@" and "3" in separate runs with a proofing mark between them; the
        // text around it, "x" and " y", has to stay.
        QTest::newRow("split across runs")
            << "<w:p><w:r><w:t>x@</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
               "<w:r><w:rPr><w:b/></w:rPr><w:t>3</w:t></w:r><w:r><w:t xml:space=\"preserve\"> y</w:t></w:r></w:p>"
            << "@3" << "И20" << true << "xИ20 y";
        QTest::newRow("split inside a hyperlink")
            << "<w:p><w:r><w:t>@</w:t></w:r><w:hyperlink><w:r><w:t>4!</w:t></w:r></w:hyperlink></w:p>"
            << "@4" << "22.3" << true << "22.3!";
        QTest::newRow("missing") << para("@1 @2 @3") << "@4" << "22.3" << false << "@1 @2 @3";
        // A w:tab reads as \t in the plain text, so "@", tab, "1" is not the placeholder @1.
        QTest::newRow("tab is not part of a match")
            << "<w:p><w:r><w:t>@</w:t><w:tab/><w:t>1</w:t></w:r></w:p>" << "@1" << "v" << false << "@\t1";
        QTest::newRow("only the first of two")
            << para("@1 и @1") + para("@1") << "@1" << "A" << true << "A и @1\n@1";
        QTest::newRow("first in document order")
            << para("нет") + para("тут @2") + para("@2") << "@2" << "53" << true << "нет\nтут 53\n@2";
        QTest::newRow("carriage return")
            << para("«@1»") << "@1" << "Иванов, И. И.\r   Физика" << true << "«Иванов, И. И.\n   Физика»";
        // \r\n counts as one break and \n\n as two, which gives four paragraphs: a, b, an empty
        // one and c.
        QTest::newRow("crlf and lf, empty line")
            << para("@1") << "@1" << "a\r\nb\n\nc" << true << "a\nb\n\nc";
        // A break at either end of the value still splits: "[" and "]" end up in paragraphs of
        // their own around "mid".
        QTest::newRow("break at the ends")
            << para("[@1]") << "@1" << "\rmid\r" << true << "[\nmid\n]";
        // What follows the match goes to the last new paragraph: "a@" and "1b" with the value
        // "x\ry" become "ax" and "yb".
        QTest::newRow("break across split runs")
            << "<w:p><w:r><w:t>a@</w:t></w:r><w:r><w:t>1b</w:t></w:r></w:p>" << "@1" << "x\ry" << true
            << "ax\nyb";
        QTest::newRow("xml markup characters")
            << para("@1") << "@1" << "a < b & c > \"d\" 'e' ]]>" << true << "a < b & c > \"d\" 'e' ]]>";
        QTest::newRow("leading and trailing blanks kept")
            << para("@1") << "@1" << "   Физика  " << true << "   Физика  ";
        QTest::newRow("empty value") << para("a@1b") << "@1" << "" << true << "ab";
        // XML 1.0 cannot hold \x01 or \x0b, while a tab is allowed and stays. The literal is in
        // two pieces because a "b" right after \x0b would be read as one more hex digit.
        QTest::newRow("control characters dropped")
            << para("@1") << "@1" << QString("a\x01\x0b" "b\tc") << true << "ab\tc";
        // The outer paragraph counts as empty and its text box is neither searched nor shown, so
        // the result is an empty line and then the replaced second paragraph.
        QTest::newRow("text boxes are another story")
            << "<w:p><w:r><w:drawing><w:txbxContent>" + para("@1") + "</w:txbxContent></w:drawing></w:r></w:p>"
                   + para("@1")
            << "@1" << "v" << true << "\nv";
    }

    void replaceFirst()
    {
        QFETCH(QString, body);
        QFETCH(QString, placeholder);
        QFETCH(QString, value);
        QFETCH(bool, found);
        QFETCH(QString, text);

        DocumentXml xml(document(body));
        QCOMPARE(xml.replaceFirst(placeholder, value), found);
        QCOMPARE(xml.plainText(), text);
        // What is written must read back as the same text.
        QCOMPARE(DocumentXml(xml.toXml()).plainText(), text);
    }

    void missingPlaceholderLeavesXmlAlone()
    {
        // Only the newline after the XML declaration and white space at the ends are left out of
        // the comparison; the comment and the paragraph holding a single blank have to come back
        // byte for byte.
        const QByteArray source = document(para("@1") + "<!-- note -->" + para(" ")).replace("?>\n", "?>");
        DocumentXml xml(source);
        QVERIFY(!xml.replaceFirst("@9", "x"));
        QCOMPARE(xml.toXml().trimmed(), source);
    }

    void newParagraphsKeepFormatting()
    {
        // The paragraph carries what a careless copy would get wrong: an id that must be unique, a
        // section break in its properties, a style, and a second run after the placeholder.
        DocumentXml xml(document(
            "<w:tbl><w:tr><w:tc>"
            "<w:p w14:paraId=\"1A2B3C4D\" xmlns:w14=\"urn:w14\"><w:pPr><w:pStyle w:val=\"CardText\"/>"
            "<w:sectPr/></w:pPr>"
            "<w:r><w:rPr><w:b/></w:rPr><w:t>@1</w:t></w:r><w:r><w:t>!</w:t></w:r></w:p>"
            "</w:tc></w:tr></w:tbl>" + para("after")));
        // Two breaks turn one paragraph into three. The "!" run after the placeholder moves to the
        // last one, giving "three!".
        QVERIFY(xml.replaceFirst("@1", "one\rtwo\rthree"));
        const QByteArray out = xml.toXml();
        QCOMPARE(xml.plainText(), "one\ntwo\nthree!\nafter");

        // All three paragraphs stay in the cell, with the style and the bold run.
        QCOMPARE(elementPath(out, "w:pStyle", "w:val"), QStringList({"CardText", "CardText", "CardText"}));
        // The "!" run is not bold, so three w:b elements mean one bold run for each line of the
        // value.
        QCOMPARE(elementPath(out, "w:b").size(), 3);
        QCOMPARE(elementPath(out, "w:tc").size(), 1);
        const QByteArray cell = out.mid(out.indexOf("<w:tc>"), out.indexOf("</w:tc>") - out.indexOf("<w:tc>"));
        QCOMPARE(cell.count("</w:p>"), 3);
        // The section break stays once, on the last paragraph's mark; ids stay unique.
        QCOMPARE(out.count("<w:sectPr/>"), 2); // one in the cell, the body's own
        // Standing after the last w:pStyle places the section break in the third paragraph's
        // properties, not in the first two.
        QVERIFY(cell.lastIndexOf("<w:sectPr/>") > cell.lastIndexOf("<w:pStyle"));
        QCOMPARE(out.count("1A2B3C4D"), 1);
    }

    void malformedXmlIsAnError()
    {
        // w:body is never closed. The error has to come from the constructor, before any other
        // call.
        QVERIFY_THROWS_EXCEPTION(officekit::Error, DocumentXml("<w:document><w:body></w:document>"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentXml)
#include "tst_DocumentXml.moc"
