// The picture of a book and its attached document: the picture is stored in
// the book row, the document is copied into "Basa" beside the program and
// the row keeps the copy's path.

#include "catalog/Catalog.h"
#include "data/BasaFiles.h"
#include "data/DM.h"
#include "uikit/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace {

const QString kCaption = QStringLiteral("Ошибка");

// The extension of a file name: from its last full stop on, the stop
// included; nothing without one. A directory's full stops do not count.
QString extensionOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// The designed message, and then why.
QString copyFailed(const QString& reason)
{
    QString text = QStringLiteral("Не удалось скопировать файл");
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason.left(1).toUpper() + reason.mid(1);
    return text;
}

} // namespace

void TfCatalog::bInsertPictureClick()
{
    const QString path = uikit::Dialogs::instance().openFile(this, QString(), QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
    if (path.isEmpty())
        return;
    if (extensionOf(path).toUpper() != QStringLiteral(".BMP"))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Не удалось открыть файл %1").arg(path).toStdString());
    const QByteArray bytes = file.readAll();
    dbkit::Query* books = DM_frm->tBooks;
    books->edit();
    books->field(QStringLiteral("PHOTO"))->setValue(bytes);
    books->post();
}

void TfCatalog::bAddClick()
{
    const QString source = uikit::Dialogs::instance().openFile(this, QString(), QString());
    if (source.isEmpty())
        return;
    dbkit::Query* books = DM_frm->tBooks;
    const QString basa = DM_frm->basaDir();
    const QString target = basa + QLatin1Char('/') + books->field(QStringLiteral("CODE_BOOK"))->asString()
        + extensionOf(source);
    if (target.size() > kNameDirSize) {
        // NAME_DIR holds 199 characters; a cut path would name no file.
        showError(kCaption, QStringLiteral("Путь к копии файла длиннее %1 символов: %2").arg(kNameDirSize).arg(target));
        return;
    }
    const QString previous = books->field(QStringLiteral("NAME_DIR"))->asString();
    // A fresh install has no Basa yet: the first attachment makes it.
    QString failure = data::makeDirectory(basa);
    if (failure.isEmpty())
        failure = data::copyFile(source, target);
    if (!failure.isEmpty()) {
        // The previous copy and NAME_DIR stay as they were.
        showError(kCaption, copyFailed(failure));
        return;
    }
    books->edit();
    books->field(QStringLiteral("NAME_DIR"))->setValue(target);
    books->post();
    // Only now the old copy goes; a path from the database is trusted only
    // inside our own Basa, and an archived record may still name it.
    if (!previous.isEmpty() && previous != target && DM_frm->inBasa(previous)
        && DM_frm->documentReferences(previous) == 0)
        data::removeName(previous);
}

void TfCatalog::bProsmotrClick()
{
    const QString path = DM_frm->tBooks->field(QStringLiteral("NAME_DIR"))->asString();
    if (path.isEmpty()) {
        showError(kCaption, QStringLiteral("Нет файла"));
        return;
    }
    if (openDocument)
        openDocument(QUrl::fromLocalFile(path));
}
