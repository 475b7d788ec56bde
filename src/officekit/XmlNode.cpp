/*
 * Holds an XML document as a tree of nodes that can be read from bytes, edited and written back.
 * parse() builds the tree from the stream reader's events, and serialize() walks it through a
 * stream writer. Names keep their prefix as plain text, so a lookup such as "w:p" compares the
 * written name and not a namespace. Parents own their children and children point back with a raw
 * pointer; insertChild() and takeChild() change both sides together, so moving a node between
 * parents must go through them.
 */
#include "XmlNode.h"

#include "Error.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace officekit {

XmlNode::XmlNode(Kind kind, const QString& name)
    : m_kind(kind)
    , m_name(name)
{
}

// The variable current is the open element that the next event belongs to: a start tag moves it to
// the new child, an end tag back to the parent. The reader accepts only matching tags, so it does
// not climb above the document node.
std::unique_ptr<XmlNode> XmlNode::parse(const QByteArray& xml)
{
    auto document = std::make_unique<XmlNode>(Kind::Document);
    XmlNode* current = document.get();
    QXmlStreamReader reader(xml);
    // With this off, prefixes stay in the names and xmlns declarations arrive as ordinary
    // attributes, so both can be written back as they were.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // Reported also without a declaration, with no version then.
            document->m_hasDeclaration = !reader.documentVersion().isEmpty();
            document->m_version = reader.documentVersion().toString();
            document->m_standalone = reader.isStandaloneDocument();
            break;
        case QXmlStreamReader::StartElement: {
            auto element = std::make_unique<XmlNode>(Kind::Element, reader.qualifiedName().toString());
            element->m_attributes = reader.attributes();
            current = current->appendChild(std::move(element));
            break;
        }
        case QXmlStreamReader::EndElement:
            current = current->parent();
            break;
        case QXmlStreamReader::Characters:
            if (current == document.get())
                break; // blanks around the root carry nothing
            // The reader may deliver one stretch of text in several events, for instance around a
            // CDATA section; joining them keeps a single text node per stretch.
            if (current->childCount() > 0 && current->child(current->childCount() - 1)->kind() == Kind::Text) {
                XmlNode* last = current->child(current->childCount() - 1);
                last->m_data += reader.text();
            } else {
                auto text = std::make_unique<XmlNode>(Kind::Text);
                text->m_data = reader.text().toString();
                current->appendChild(std::move(text));
            }
            break;
        case QXmlStreamReader::Comment: {
            auto comment = std::make_unique<XmlNode>(Kind::Comment);
            comment->m_data = reader.text().toString();
            current->appendChild(std::move(comment));
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            auto pi = std::make_unique<XmlNode>(Kind::ProcessingInstruction,
                                                reader.processingInstructionTarget().toString());
            pi->m_data = reader.processingInstructionData().toString();
            current->appendChild(std::move(pi));
            break;
        }
        default:
            break;
        }
    }
    // atEnd() is also true after an error, so the loop can end with an incomplete tree, which is
    // freed by the throw.
    if (reader.hasError())
        throw Error(QStringLiteral("Ошибка в XML (строка %1): %2")
                        .arg(reader.lineNumber())
                        .arg(reader.errorString()));
    return document;
}

namespace {

void writeNode(QXmlStreamWriter& writer, const XmlNode& node)
{
    switch (node.kind()) {
    case XmlNode::Kind::Document:
        break;
    case XmlNode::Kind::Element:
        writer.writeStartElement(node.name());
        for (const QXmlStreamAttribute& a : node.attributes())
            writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        for (int i = 0; i < node.childCount(); ++i)
            writeNode(writer, *node.child(i));
        writer.writeEndElement();
        break;
    case XmlNode::Kind::Text:
        writer.writeCharacters(node.data());
        break;
    case XmlNode::Kind::Comment:
        writer.writeComment(node.data());
        break;
    case XmlNode::Kind::ProcessingInstruction:
        writer.writeProcessingInstruction(node.name(), node.data());
        break;
    }
}

} // namespace

// The XML declaration is written only for a whole document whose source had one; a node of another
// kind gives just its own subtree.
QByteArray XmlNode::serialize() const
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    if (m_kind == Kind::Document) {
        if (m_hasDeclaration) {
            if (m_standalone)
                writer.writeStartDocument(m_version, true);
            else
                writer.writeStartDocument(m_version);
        }
        for (int i = 0; i < childCount(); ++i)
            writeNode(writer, *child(i));
        writer.writeEndDocument();
    } else {
        writeNode(writer, *this);
    }
    return out;
}

QString XmlNode::attribute(const QString& name) const
{
    for (const QXmlStreamAttribute& a : m_attributes)
        if (a.qualifiedName() == name)
            return a.value().toString();
    return {};
}

void XmlNode::setAttribute(const QString& name, const QString& value)
{
    for (QXmlStreamAttribute& a : m_attributes) {
        if (a.qualifiedName() == name) {
            a = QXmlStreamAttribute(name, value);
            return;
        }
    }
    m_attributes.append(name, value);
}

void XmlNode::removeAttribute(const QString& name)
{
    m_attributes.removeIf([&](const QXmlStreamAttribute& a) { return a.qualifiedName() == name; });
}

// Joins the direct text children only; text inside nested elements is not included.
QString XmlNode::text() const
{
    QString result;
    for (const auto& c : m_children)
        if (c->m_kind == Kind::Text)
            result += c->m_data;
    return result;
}

// Removes child elements and comments too, and leaves exactly one text node, even for an empty
// string. Pointers to former children dangle afterwards.
void XmlNode::setText(const QString& text)
{
    m_children.clear();
    auto node = std::make_unique<XmlNode>(Kind::Text);
    node->m_data = text;
    appendChild(std::move(node));
}

// Found by a linear search on each call; a kept result goes stale once earlier siblings are
// inserted or taken. A node without a parent gives -1.
int XmlNode::indexInParent() const
{
    if (!m_parent)
        return -1;
    for (int i = 0; i < m_parent->childCount(); ++i)
        if (m_parent->child(i) == this)
            return i;
    return -1;
}

XmlNode* XmlNode::firstChildElement(const QString& name) const
{
    for (const auto& c : m_children)
        if (c->isElement(name))
            return c.get();
    return nullptr;
}

XmlNode* XmlNode::appendChild(std::unique_ptr<XmlNode> node)
{
    return insertChild(childCount(), std::move(node));
}

// The index runs from 0 to childCount(), which appends. The returned pointer stays valid while the
// node lives, since the list holds pointers and not the nodes themselves.
XmlNode* XmlNode::insertChild(int index, std::unique_ptr<XmlNode> node)
{
    node->m_parent = this;
    XmlNode* raw = node.get();
    m_children.insert(m_children.begin() + index, std::move(node));
    return raw;
}

// The index must be in range. The caller owns the result, and dropping it deletes the whole
// subtree. The erase is needed because the move leaves an empty pointer in the list.
std::unique_ptr<XmlNode> XmlNode::takeChild(int index)
{
    std::unique_ptr<XmlNode> node = std::move(m_children[size_t(index)]);
    m_children.erase(m_children.begin() + index);
    node->m_parent = nullptr;
    return node;
}

// Children and the parent link are not copied; splitParagraph() relies on this to rebuild a level
// with only the children that belong after the split.
std::unique_ptr<XmlNode> XmlNode::cloneShallow() const
{
    auto copy = std::make_unique<XmlNode>(m_kind, m_name);
    copy->m_attributes = m_attributes;
    copy->m_data = m_data;
    copy->m_version = m_version;
    copy->m_standalone = m_standalone;
    copy->m_hasDeclaration = m_hasDeclaration;
    return copy;
}

std::unique_ptr<XmlNode> XmlNode::clone() const
{
    auto copy = cloneShallow();
    for (const auto& c : m_children)
        copy->appendChild(c->clone());
    return copy;
}

} // namespace officekit
