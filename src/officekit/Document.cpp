/*
 * Reads a whole ZIP package into memory, lets the main part be edited as an XML tree, and writes
 * the package back with that tree in place of the part's original bytes. open() stores the parts
 * in archive order, finds the main part through the package relationships and parses it;
 * replaceFirst() and plainText() then work on the tree alone. saveAs() walks the same parts and
 * substitutes two of them, the main part and the content-type list. It leaves the stored bytes as
 * they are, so a document can be edited and saved several times.
 */
#include "Document.h"

#include "DocumentXml.h"
#include "Error.h"
#include "XmlNode.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace officekit {

namespace {

const QString kContentTypes = QStringLiteral("[Content_Types].xml");
const QString kPackageRelationships = QStringLiteral("_rels/.rels");
const QString kDocumentType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
const QString kTemplateType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml");

// Gives the part name without a leading slash, because ZIP entry names have none: a target of
// "/word/document.xml" gives "word/document.xml". With no relationships, or none of the wanted
// type, the usual place of the main part is returned, and open() then checks that it exists.
QString mainPartName(const QByteArray& relationships)
{
    if (!relationships.isEmpty()) {
        const std::unique_ptr<XmlNode> rels = XmlNode::parse(relationships);
        for (int i = 0; i < rels->childCount(); ++i) {
            const XmlNode* root = rels->child(i);
            for (int j = 0; j < root->childCount(); ++j) {
                const XmlNode* r = root->child(j);
                // Just the end of the type URI is compared, so the namespace before it does not
                // matter.
                if (r->isElement(QStringLiteral("Relationship"))
                    && r->attribute(QStringLiteral("Type")).endsWith(QLatin1String("/officeDocument"))) {
                    QString target = r->attribute(QStringLiteral("Target"));
                    while (target.startsWith(u'/'))
                        target.remove(0, 1);
                    return target;
                }
            }
        }
    }
    return QStringLiteral("word/document.xml");
}

// The content-type list with the main part declared as a document or as a
// template; every other entry stays as it was.
QByteArray withMainType(const QByteArray& contentTypes, const QString& mainPart, bool asTemplate)
{
    const std::unique_ptr<XmlNode> types = XmlNode::parse(contentTypes);
    // Part names in this list start with a slash, unlike ZIP entry names, and are compared without
    // regard to case.
    const QString partName = u'/' + mainPart;
    for (int i = 0; i < types->childCount(); ++i) {
        XmlNode* root = types->child(i);
        for (int j = 0; j < root->childCount(); ++j) {
            XmlNode* entry = root->child(j);
            if (!entry->isElement(QStringLiteral("Override"))
                || entry->attribute(QStringLiteral("PartName")).compare(partName, Qt::CaseInsensitive) != 0)
                continue;
            const QString type = entry->attribute(QStringLiteral("ContentType"));
            // A main part of another type keeps it, as only document and template are swapped for
            // each other.
            if (type == kDocumentType || type == kTemplateType)
                entry->setAttribute(QStringLiteral("ContentType"), asTemplate ? kTemplateType : kDocumentType);
        }
    }
    return types->serialize();
}

Error writeError(const QString& path, int code)
{
    return Error(QStringLiteral("Не удалось записать файл %1 (ошибка %2)")
                     .arg(QDir::toNativeSeparators(path))
                     .arg(code));
}

} // namespace

// Defaulted here and not in the header, because destroying or moving the unique_ptr needs the
// complete DocumentXml. A moved-from Document has no tree, so it must not be edited or saved.
Document::Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::open(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("Файл не найден: %1").arg(QDir::toNativeSeparators(path)));

    Document doc;
    doc.m_path = path;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        throw Error(QStringLiteral("Файл %1 не является документом DOCX").arg(QDir::toNativeSeparators(path)));
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Не удалось прочитать %1 из %2")
                            .arg(zip.getCurrentFileName(), QDir::toNativeSeparators(path)));
        doc.m_parts.push_back({entry.getActualFileName(), entry.readAll()});
        entry.close();
        // The checksum is compared when an entry that was read to its end is closed, so this error
        // has to be asked for after close().
        if (entry.getZipError() != UNZ_OK)
            throw Error(QStringLiteral("Файл %1 повреждён").arg(QDir::toNativeSeparators(path)));
    }
    zip.close();

    // The pointers lead into m_parts, which must not grow while they are in use.
    auto partData = [&](const QString& name) -> const QByteArray* {
        for (const Part& p : doc.m_parts)
            if (p.name == name)
                return &p.data;
        return nullptr;
    };
    const QByteArray* rels = partData(kPackageRelationships);
    doc.m_mainPart = mainPartName(rels ? *rels : QByteArray());
    const QByteArray* main = partData(doc.m_mainPart);
    if (!main || !partData(kContentTypes))
        throw Error(QStringLiteral("Файл %1 не является документом DOCX").arg(QDir::toNativeSeparators(path)));
    try {
        doc.m_main = std::make_unique<DocumentXml>(*main);
    } catch (const Error& e) {
        // The parser's message tells the line but not the file, so the path is added here.
        throw Error(QStringLiteral("Документ %1 повреждён: %2").arg(QDir::toNativeSeparators(path), e.message()));
    }
    return doc;
}

bool Document::replaceFirst(const QString& placeholder, const QString& value)
{
    return m_main->replaceFirst(placeholder, value);
}

QString Document::plainText() const
{
    return m_main->plainText();
}

void Document::saveAs(const QString& path) const
{
    const bool asTemplate = path.endsWith(QLatin1String(".dotx"), Qt::CaseInsensitive);
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        throw writeError(path, zip.getZipError());
    for (const Part& part : m_parts) {
        QByteArray data = part.data;
        if (part.name == m_mainPart)
            data = m_main->toXml();
        else if (part.name == kContentTypes)
            data = withMainType(part.data, m_mainPart, asTemplate);
        QuaZipFile entry(&zip);
        QuaZipNewInfo info(part.name);
        info.dateTime = QDateTime::currentDateTime();
        if (!entry.open(QIODevice::WriteOnly, info) || entry.write(data) != data.size()) {
            const int code = entry.getZipError();
            zip.close();
            throw writeError(path, code);
        }
        entry.close();
        if (entry.getZipError() != ZIP_OK) {
            zip.close();
            throw writeError(path, entry.getZipError());
        }
    }
    // Closing writes the archive's central directory, without which the file cannot be read as a
    // ZIP, so a failure here fails the whole save.
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        throw writeError(path, zip.getZipError());
}

} // namespace officekit
