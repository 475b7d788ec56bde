#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace officekit {

class XmlNode;

// The main story of a word-processing document (word/document.xml) and the
// edits the card printing needs, kept apart from the package so that they can
// be tried on XML strings.
//
// Text is searched paragraph by paragraph in document order, across the runs
// of a paragraph, as a word processor's Find sees it: a placeholder typed in
// two goes (and so split into two <w:t>) is still one match. Text boxes are
// separate stories and are not searched.
class DocumentXml {
public:
    // Throws Error when the XML is not well-formed.
    explicit DocumentXml(const QByteArray& xml);
    DocumentXml(DocumentXml&&) noexcept;
    DocumentXml& operator=(DocumentXml&&) noexcept;
    ~DocumentXml();

    // Replaces the first occurrence of the placeholder by the value and returns
    // true, or leaves the document alone and returns false when there is none.
    // A carriage return in the value (or "\r\n", or "\n") becomes a paragraph
    // break; the new paragraphs keep the formatting of the one that was split,
    // and the inserted text takes the formatting of the placeholder's first run.
    bool replaceFirst(const QString& placeholder, const QString& value);

    // The document's text, one line per paragraph (table cells included);
    // tabs as '\t', manual line breaks as '\n'.
    QString plainText() const;

    QByteArray toXml() const;

private:
    std::unique_ptr<XmlNode> m_document;
};

} // namespace officekit
