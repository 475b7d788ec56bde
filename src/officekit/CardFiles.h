#pragma once

#include <QString>

namespace officekit {

// The card template and the filled card live beside the executable. The
// template is only ever read; the card a user sees or prints is a filled copy.
QString cardTemplateFileName();   // "Katalogka.dotx"
QString filledCardFileName();     // "Katalogka1.docx"

// In QCoreApplication::applicationDirPath(), or in dir when one is given.
QString cardTemplatePath(const QString& dir = {});
QString filledCardPath(const QString& dir = {});

} // namespace officekit
