/*
 * Creates directories, copies a file into place and removes a name, using POSIX calls so that the
 * exact errno can be turned into a message for the user. copyFile() and makeDirectory() return
 * that message, or an empty string on success; the other two operations answer with a bool. A copy
 * is written to a ".part" neighbour and renamed over the target only when complete, so until then
 * the target keeps its old content.
 */
#include "data/BasaFiles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

namespace {

// Cleaning also drops a trailing slash, which matters to lstat() in removeName(): "dir/link/"
// would name what the link points to, "dir/link" names the link.
QByteArray native(const QString& path) { return QFile::encodeName(QDir::cleanPath(path)); }

// One descriptor, closed on every way out.
struct Descriptor {
    // Negative means nothing to close. Code that closes the descriptor itself must set this back
    // to -1, or the destructor closes the number a second time.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString reasonText(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("на диске нет места");
    case EDQUOT: return QStringLiteral("исчерпана дисковая квота");
    case EACCES:
    case EPERM: return QStringLiteral("нет прав доступа");
    case EROFS: return QStringLiteral("диск доступен только для чтения");
    case ENOENT: return QStringLiteral("файл или папка не найдены");
    case ENOTDIR: return QStringLiteral("часть пути не является папкой");
    case EISDIR: return QStringLiteral("выбрана папка, а не файл");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя файла");
    case EIO: return QStringLiteral("ошибка ввода-вывода");
    case EMFILE:
    case ENFILE: return QStringLiteral("открыто слишком много файлов");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

// True only for a direct child of `basa`. The parent is resolved through links but the last
// component is not, so a link inside the directory counts by its own name, and the entry need not
// exist yet. canonicalFilePath() is empty for a missing directory; without the isEmpty() test two
// missing directories would compare as equal.
bool namedInDirectory(const QString& path, const QString& basa)
{
    const QFileInfo entry(QDir::cleanPath(path));
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    const QString base = QFileInfo(basa).canonicalFilePath();
    return !base.isEmpty() && parent == base && !entry.fileName().isEmpty()
        && entry.fileName() != QLatin1String("..") && entry.fileName() != QLatin1String(".");
}

QString makeDirectory(const QString& dir)
{
    if (QFileInfo(dir).isDir())
        return QString();
    // Walk down from the first missing parent, so the reason is the real one.
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    // Collected from the innermost upwards and prepended, so the outermost comes first. For /a/b/c
    // with only /a present the list is /a/b, /a/b/c, the order mkdir needs. The root is its own
    // parent, which ends the walk.
    QStringList missing;
    for (QString at = clean; !QFileInfo::exists(at) && at != QFileInfo(at).path(); at = QFileInfo(at).path())
        missing.prepend(at);
    for (const QString& at : std::as_const(missing)) {
        // EEXIST is tolerated because another process may have made the directory in the meantime.
        // The name could also belong to something else, which the isDir() check after the loop
        // catches.
        if (::mkdir(native(at).constData(), 0777) != 0 && errno != EEXIST)
            return QStringLiteral("папка %1 отсутствует и не может быть создана: %2")
                .arg(QDir::toNativeSeparators(at), reasonText(errno));
    }
    if (!QFileInfo(clean).isDir())
        return QStringLiteral("%1 не является папкой").arg(QDir::toNativeSeparators(clean));
    return QString();
}

// Copies the contents only; the new file gets mode 0644 less the umask, not the source's
// permissions. An existing target is replaced.
QString copyFile(const QString& source, const QString& target)
{
    const QByteArray from = native(source);
    const QByteArray to = native(target);
    // Placed beside the target so that the final rename stays within one file system, where it
    // swaps the name in a single step.
    const QByteArray part = to + ".part";
    Descriptor in;
    in.fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0)
        return QStringLiteral("не удалось прочитать %1: %2").arg(QDir::toNativeSeparators(source), reasonText(errno));
    // Zeroed, so that when fstat() fails the mode does not look like a directory and errno is
    // reported. The check is needed because open() accepts a directory for reading.
    struct stat info {};
    if (::fstat(in.fd, &info) != 0 || S_ISDIR(info.st_mode))
        return QStringLiteral("не удалось прочитать %1: %2")
            .arg(QDir::toNativeSeparators(source), reasonText(S_ISDIR(info.st_mode) ? EISDIR : errno));
    ::unlink(part.constData());
    // The unlink above clears a leftover from an interrupted copy, which would otherwise make the
    // O_EXCL open fail.
    Descriptor out;
    // O_EXCL: a name planted there meanwhile is never written through.
    out.fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out.fd < 0)
        return QStringLiteral("не удалось создать файл в папке %1: %2")
            .arg(QDir::toNativeSeparators(QFileInfo(target).path()), reasonText(errno));
    // Takes the error by value, so the close and unlink here cannot overwrite the errno being
    // reported.
    auto fail = [&](int error) {
        ::close(out.fd);
        out.fd = -1;
        ::unlink(part.constData());
        return QStringLiteral("не удалось записать %1: %2").arg(QDir::toNativeSeparators(target), reasonText(error));
    };
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // write() may accept less than asked. If it takes 40000 of 65536 bytes, the next round
        // writes the remaining 25536 from offset 40000. An interrupted call is simply repeated.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return fail(errno);
            }
            done += w;
        }
    }
    // Forces the data to disk before the rename, so the target name does not come to stand for
    // content that was never stored. EINVAL means the file does not support syncing and is not
    // treated as a failure.
    if (::fsync(out.fd) != 0 && errno != EINVAL)
        return fail(errno);
    // Some file systems report a failed write only on close, so the result is checked before the
    // rename. The descriptor is marked closed either way, as it must not be closed twice.
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (closed != 0) {
        const int error = errno;
        ::unlink(part.constData());
        return QStringLiteral("не удалось записать %1: %2").arg(QDir::toNativeSeparators(target), reasonText(error));
    }
    // rename replaces the name itself: a link at the target is not followed.
    if (::rename(part.constData(), to.constData()) != 0) {
        const int error = errno;
        ::unlink(part.constData());
        return QStringLiteral("не удалось записать %1: %2").arg(QDir::toNativeSeparators(target), reasonText(error));
    }
    return QString();
}

// Success means the name is gone, so one that never existed counts as removed. lstat() looks at
// the name itself: a link is unlinked and its destination left alone, even if that is a directory.
// Real directories are refused.
bool removeName(const QString& path)
{
    const QByteArray name = native(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT;
    if (S_ISDIR(info.st_mode))
        return false;
    return ::unlink(name.constData()) == 0;
}

} // namespace data
