#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>

#include <memory>
#include <vector>

namespace officekit {

// A plain element tree that writes back what it read. QDomDocument of Qt 6.4
// drops text made only of blanks, and in a DOCX part a blank inside <w:t> is
// content, so the parts are read and written through the stream classes.
// Names are kept qualified ("w:t") and namespace declarations stay ordinary
// attributes: an OOXML part binds its prefixes once, on the root.
class XmlNode {
public:
    enum class Kind { Document, Element, Text, Comment, ProcessingInstruction };

    explicit XmlNode(Kind kind, const QString& name = {});

    // Throws Error when the bytes are not well-formed XML.
    static std::unique_ptr<XmlNode> parse(const QByteArray& xml);
    QByteArray serialize() const;

    Kind kind() const { return m_kind; }
    bool isElement(const QString& name) const { return m_kind == Kind::Element && m_name == name; }
    const QString& name() const { return m_name; }
    XmlNode* parent() const { return m_parent; }

    QString attribute(const QString& name) const;
    void setAttribute(const QString& name, const QString& value);
    void removeAttribute(const QString& name);
    const QXmlStreamAttributes& attributes() const { return m_attributes; }

    // Text of a text, comment or processing-instruction node.
    const QString& data() const { return m_data; }
    void setData(const QString& data) { m_data = data; }

    // The concatenated text children of an element; setting it replaces all
    // children with one text node.
    QString text() const;
    void setText(const QString& text);

    int childCount() const { return int(m_children.size()); }
    XmlNode* child(int index) const { return m_children[size_t(index)].get(); }
    int indexInParent() const;
    XmlNode* firstChildElement(const QString& name) const;
    XmlNode* appendChild(std::unique_ptr<XmlNode> node);
    XmlNode* insertChild(int index, std::unique_ptr<XmlNode> node);
    std::unique_ptr<XmlNode> takeChild(int index);

    // A copy of this node without its children, or with all of them.
    std::unique_ptr<XmlNode> cloneShallow() const;
    std::unique_ptr<XmlNode> clone() const;

private:
    Kind m_kind;
    QString m_name;
    QXmlStreamAttributes m_attributes;
    QString m_data;
    XmlNode* m_parent = nullptr;
    std::vector<std::unique_ptr<XmlNode>> m_children;

    // Declaration of a Document node.
    QString m_version;
    bool m_standalone = false;
    bool m_hasDeclaration = false;
};

} // namespace officekit
