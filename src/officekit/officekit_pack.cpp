// officekit-pack: packs the unzipped parts of an OOXML document, kept as
// readable sources, into the package the word processor opens.
//   officekit-pack <source dir> <output file>
// Every part that is XML is checked for well-formedness first, so a broken
// edit of a source fails the build instead of the card printing.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "officekit-pack: %s\n", qPrintable(message));
    return 1;
}

bool isXmlPart(const QString& name)
{
    return name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: officekit-pack <source dir> <output file>"));
    const QDir source(args[1]);
    const QString output = args[2];
    if (!source.exists())
        return fail(QStringLiteral("no such directory: %1").arg(args[1]));

    QStringList names;
    QDirIterator it(source.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(source.relativeFilePath(it.next()));
    // Readers sniff the package by its first entry: the content types go first.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const bool aTypes = a == QLatin1String("[Content_Types].xml");
        const bool bTypes = b == QLatin1String("[Content_Types].xml");
        return aTypes != bTypes ? aTypes : a < b;
    });
    if (names.isEmpty() || names.first() != QLatin1String("[Content_Types].xml"))
        return fail(QStringLiteral("%1 has no [Content_Types].xml").arg(args[1]));

    QDir().mkpath(QFileInfo(output).absolutePath());
    QuaZip zip(output);
    if (!zip.open(QuaZip::mdCreate))
        return fail(QStringLiteral("cannot create %1").arg(output));
    // A fixed time keeps the package the same from build to build.
    const QDateTime stamp(QDate(2001, 1, 1), QTime(0, 0));
    for (const QString& name : names) {
        QFile file(source.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(file.fileName()));
        const QByteArray data = file.readAll();
        if (isXmlPart(name)) {
            QXmlStreamReader reader(data);
            while (!reader.atEnd())
                reader.readNext();
            if (reader.hasError())
                return fail(QStringLiteral("%1:%2: %3")
                                .arg(file.fileName())
                                .arg(reader.lineNumber())
                                .arg(reader.errorString()));
        }
        QuaZipFile entry(&zip);
        QuaZipNewInfo info(name);
        info.dateTime = stamp;
        if (!entry.open(QIODevice::WriteOnly, info) || entry.write(data) != data.size())
            return fail(QStringLiteral("cannot write %1 into %2").arg(name, output));
        entry.close();
        if (entry.getZipError() != ZIP_OK)
            return fail(QStringLiteral("cannot write %1 into %2").arg(name, output));
    }
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        return fail(QStringLiteral("cannot finish %1").arg(output));
    return 0;
}
