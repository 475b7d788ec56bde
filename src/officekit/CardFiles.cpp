/*
 * Builds the full paths of the card template and the filled card from fixed file names and one
 * shared folder rule; nothing here checks that the files or the folder exist.
 */
#include "CardFiles.h"

#include <QCoreApplication>
#include <QDir>

namespace officekit {

namespace {

QString inDir(const QString& dir, const QString& name)
{
    return QDir(dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir).filePath(name);
}

} // namespace

QString cardTemplateFileName()
{
    return QStringLiteral("Katalogka.dotx");
}

QString filledCardFileName()
{
    return QStringLiteral("Katalogka1.docx");
}

QString cardTemplatePath(const QString& dir)
{
    return inDir(dir, cardTemplateFileName());
}

QString filledCardPath(const QString& dir)
{
    return inDir(dir, filledCardFileName());
}

} // namespace officekit
