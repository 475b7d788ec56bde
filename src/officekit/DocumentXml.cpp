/*
 * Finds a placeholder in paragraph text and writes a value over it, working directly on the XML
 * tree. Each paragraph is flattened into one string plus a list of pieces that map string
 * positions back to the elements they came from, so a match that spans runs can be edited piece by
 * piece. A value of several lines is first written into one text element with carriage returns as
 * markers, and the paragraph is then split at those markers. plainText() uses the same flattening,
 * so it shows the text that the search sees.
 */
#include "DocumentXml.h"

#include "XmlNode.h"

#include <QList>

namespace officekit {

namespace {

const QString kParagraph = QStringLiteral("w:p");
const QString kText = QStringLiteral("w:t");
const QString kTextBox = QStringLiteral("w:txbxContent");
const QString kParagraphProperties = QStringLiteral("w:pPr");
const QString kSectionProperties = QStringLiteral("w:sectPr");

// A piece of a paragraph's text: a <w:t> element, or a character that stands
// for a tab or a break and that no placeholder can match.
struct Piece {
    // Null for a symbol. start and length count characters in ParagraphText::text, where the
    // pieces follow each other without gaps.
    XmlNode* text = nullptr;
    QChar symbol;
    int start = 0;
    int length = 0;
};

struct ParagraphText {
    QString text;
    QList<Piece> pieces;
};

// Lists paragraphs in document order. The walk does not go down into a paragraph it has found, so
// no text is gathered twice.
void collectParagraphs(XmlNode* node, QList<XmlNode*>& out)
{
    for (int i = 0; i < node->childCount(); ++i) {
        XmlNode* c = node->child(i);
        if (c->kind() != XmlNode::Kind::Element || c->name() == kTextBox)
            continue;
        if (c->name() == kParagraph)
            out.append(c);
        else
            collectParagraphs(c, out);
    }
}

// A null QChar means the element is no symbol, and collectPieces() then looks inside it.
QChar symbolOf(const XmlNode* element)
{
    const QString& n = element->name();
    if (n == QLatin1String("w:tab") || n == QLatin1String("w:ptab"))
        return u'\t';
    if (n == QLatin1String("w:br") || n == QLatin1String("w:cr"))
        return u'\n';
    if (n == QLatin1String("w:noBreakHyphen"))
        return u'-';
    return {};
}

void collectPieces(XmlNode* node, ParagraphText& out)
{
    for (int i = 0; i < node->childCount(); ++i) {
        XmlNode* c = node->child(i);
        if (c->kind() != XmlNode::Kind::Element || c->name() == kTextBox || c->name() == kParagraph)
            continue;
        if (c->name() == kText) {
            const QString t = c->text();
            out.pieces.append({c, {}, int(out.text.size()), int(t.size())});
            out.text += t;
        } else if (QChar s = symbolOf(c); !s.isNull()) {
            out.pieces.append({nullptr, s, int(out.text.size()), 1});
            out.text += s;
        } else {
            collectPieces(c, out);
        }
    }
}

ParagraphText paragraphText(XmlNode* paragraph)
{
    ParagraphText result;
    collectPieces(paragraph, result);
    return result;
}

// The first match that lies wholly in <w:t> text, or -1.
int findInText(const ParagraphText& p, const QString& needle)
{
    // A match that covers a symbol is passed over and the search resumes one character later. In
    // "x-y x-y" with a no-break hyphen first and a typed one second, "x-y" is refused at 0 and
    // found at 4.
    for (int from = 0;;) {
        const int at = int(p.text.indexOf(needle, from));
        if (at < 0)
            return -1;
        bool onText = true;
        for (const Piece& piece : p.pieces)
            if (!piece.text && piece.start >= at && piece.start < at + needle.size())
                onText = false;
        if (onText)
            return at;
        from = at + 1;
    }
}

// A value as the lines it makes; characters XML cannot carry are dropped so
// that the part stays well-formed.
QStringList valueLines(QString value)
{
    // Pairs go first, or one "\r\n" would make two breaks: "a\r\nb\nc" gives the three lines a, b
    // and c. An empty value gives one empty line, which simply deletes the placeholder.
    value.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    value.replace(u'\n', u'\r');
    value.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\r' && c != u'\t'; });
    return value.split(u'\r');
}

XmlNode* propertiesOf(const XmlNode* element)
{
    for (int i = 0; i < element->childCount(); ++i) {
        XmlNode* c = element->child(i);
        if (c->kind() == XmlNode::Kind::Element && c->name().endsWith(QLatin1String("Pr")))
            return c;
    }
    return nullptr;
}

// Splits the paragraph that holds the <w:t> element before the character at
// offset, which is dropped; everything after it, up through every enclosing
// element, moves into a new paragraph right after the old one. Each level of
// the new branch keeps the properties of the level it was split from.
void splitParagraph(XmlNode* text, int offset)
{
    const QString all = text->text();
    // The shallow copy takes the attributes along, so the xml:space mark that replaceFirst() sets
    // before splitting holds for both halves.
    std::unique_ptr<XmlNode> branch = text->cloneShallow();
    branch->setText(all.mid(offset + 1));
    text->setText(all.left(offset));

    XmlNode* child = text;
    for (;;) {
        XmlNode* parent = child->parent();
        const int index = child->indexInParent();
        std::unique_ptr<XmlNode> copy = parent->cloneShallow();
        XmlNode* properties = propertiesOf(parent);
        // Properties standing after the split point are moved by the loop below; cloning them as
        // well would give the new level two sets.
        if (properties && properties->indexInParent() < index)
            copy->appendChild(properties->clone());
        copy->appendChild(std::move(branch));
        while (parent->childCount() > index + 1)
            copy->appendChild(parent->takeChild(index + 1));
        branch = std::move(copy);
        if (parent->isElement(kParagraph)) {
            // The section break rides on the paragraph mark, which is now the
            // new paragraph's; identifiers must stay unique.
            if (XmlNode* pPr = parent->firstChildElement(kParagraphProperties))
                if (XmlNode* sect = pPr->firstChildElement(kSectionProperties))
                    pPr->takeChild(sect->indexInParent());
            branch->removeAttribute(QStringLiteral("w14:paraId"));
            branch->removeAttribute(QStringLiteral("w14:textId"));
            parent->parent()->insertChild(parent->indexInParent() + 1, std::move(branch));
            return;
        }
        child = parent;
    }
}

// Without this attribute a word processor may drop blanks at the ends of a w:t, and an edit can
// leave a blank at such an end.
void keepBlanks(XmlNode* text)
{
    text->setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
}

} // namespace

DocumentXml::DocumentXml(const QByteArray& xml)
    : m_document(XmlNode::parse(xml))
{
}

DocumentXml::DocumentXml(DocumentXml&&) noexcept = default;
DocumentXml& DocumentXml::operator=(DocumentXml&&) noexcept = default;
DocumentXml::~DocumentXml() = default;

bool DocumentXml::replaceFirst(const QString& placeholder, const QString& value)
{
    if (placeholder.isEmpty())
        return false;
    QList<XmlNode*> paragraphs;
    collectParagraphs(m_document.get(), paragraphs);
    for (XmlNode* paragraph : paragraphs) {
        const ParagraphText p = paragraphText(paragraph);
        const int at = findInText(p, placeholder);
        if (at < 0)
            continue;
        const int end = at + int(placeholder.size());
        const QStringList lines = valueLines(value);

        XmlNode* first = nullptr;
        int breakAt = 0;
        for (const Piece& piece : p.pieces) {
            // The overlap of the match with this piece. For the pieces "Dear [NA" and "ME]!" the
            // placeholder "[NAME]" matches from 5 to 11: the first piece keeps "Dear " and takes
            // the value, the second loses its first three characters and keeps "!".
            const int from = std::max(at, piece.start);
            const int to = std::min(end, piece.start + piece.length);
            if (!piece.text || from >= to)
                continue;
            QString t = piece.text->text();
            if (!first) {
                first = piece.text;
                breakAt = from - piece.start;
                t = t.left(breakAt) + lines.join(u'\r') + t.mid(to - piece.start);
            } else {
                t.remove(from - piece.start, to - from);
            }
            piece.text->setText(t);
            keepBlanks(piece.text);
        }

        QList<int> breaks;
        // Collects the marker offsets within the first text element, counted after the kept
        // prefix: lines A, B and C with no prefix give 1 and 3.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            breakAt += int(lines[i].size());
            breaks.append(breakAt);
            ++breakAt;
        }
        // Goes from the last break to the first, since a split cuts the tail out of the first
        // element and leaves the earlier offsets valid. "A\rB\rC" splits at 3, then at 1, and each
        // new paragraph lands right after the old one, which yields A, B, C.
        for (qsizetype i = breaks.size() - 1; i >= 0; --i)
            splitParagraph(first, breaks[i]);
        return true;
    }
    return false;
}

QString DocumentXml::plainText() const
{
    QList<XmlNode*> paragraphs;
    collectParagraphs(m_document.get(), paragraphs);
    QStringList lines;
    for (XmlNode* paragraph : paragraphs)
        lines.append(paragraphText(paragraph).text);
    return lines.join(u'\n');
}

QByteArray DocumentXml::toXml() const
{
    return m_document->serialize();
}

} // namespace officekit
