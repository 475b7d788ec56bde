#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace officekit {

class DocumentXml;

// A word-processing document (DOCX, or a DOTX template) held in memory: every
// part of the package as read, and the main story ready for editing. The file
// it came from is never written by this class unless saveAs names it.
class Document {
public:
    // Throws Error when the file is missing, is not a ZIP package or has no
    // readable main document part.
    static Document open(const QString& path);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // See DocumentXml::replaceFirst: the first occurrence in the whole main
    // story, carriage returns become paragraph breaks, a missing placeholder
    // changes nothing. Returns whether the placeholder was found.
    bool replaceFirst(const QString& placeholder, const QString& value);

    // Writes the package under path. A name ending in ".dotx" is written as a
    // template, any other as a document, so that the word processor opens a
    // ".docx" as a document rather than as a template. Throws Error when the
    // file cannot be written.
    void saveAs(const QString& path) const;

    QString plainText() const;
    QString path() const { return m_path; }

private:
    struct Part {
        QString name;
        QByteArray data;
    };

    Document();

    QString m_path;
    std::vector<Part> m_parts;
    QString m_mainPart;
    std::unique_ptr<DocumentXml> m_main;
};

} // namespace officekit
