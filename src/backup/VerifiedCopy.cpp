/*
 * Makes backups that have been restored once on trial, and restores backups by building the result
 * under a side name first and comparing it with the expected manifest when there is one.
 * makeBackup writes the file and its manifest under ".new" names and renames both at the end.
 * restoreVerified finds the expected manifest and passes on to restoreLocal, which ends in one
 * rename, or to restoreOnServer, which has to restore again under the final name. The server path
 * keeps the old catalogue and a mark in side databases, and the next server restore begins with
 * recover, which uses them to undo an interrupted one.
 */
#include "backup/VerifiedCopy.h"

#include "backup/DatabaseFile.h"
#include "backup/FbAttachment.h"
#include "backup/Refusal.h"
#include "dbkit/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <signal.h>

namespace backup {

namespace {

// Progress over several streamed steps, as one bar.
class Steps {
public:
    // Each step gets an equal share of 1000 units, however long it really takes, so `count` has to
    // match the number of steps the caller will run.
    Steps(Progress progress, int count) : m_progress(std::move(progress)), m_count(count) {}
    Progress step(int index) const
    {
        // Without a listener the result is empty too, so makeBackup tests it before calling it.
        if (!m_progress)
            return {};
        // Captured by value: the callback does not depend on the Steps object, which is a
        // temporary in restoreLocal.
        return [progress = m_progress, count = m_count, index](qint64 done, qint64 total) {
            // An unknown total shows as half a step, and `done` beyond the total is capped. For
            // index 1 of 4 with 30 of 120 done, part is 250 and the bar gets 1250 of 4000.
            const qint64 part = total > 0 ? std::min<qint64>(1000, done * 1000 / total) : 500;
            progress(index * 1000 + part, qint64(count) * 1000);
        };
    }

private:
    Progress m_progress;
    int m_count;
};

void writeManifest(const QString& path, const Manifest& manifest)
{
    QSaveFile out(path);
    // With the fallback off, a folder that takes no temporary file makes open fail instead of
    // having the destination overwritten in place.
    out.setDirectWriteFallback(false);
    const QByteArray text = manifest.toText();
    // A short write counts as a failure. Leaving without a successful commit discards the
    // temporary file, so a manifest already at `path` stays whole.
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        throw dbkit::Error(QStringLiteral("Не удаётся записать контрольные суммы «%1»: %2.")
                               .arg(path, out.errorString()));
}

// rename(2) replaces atomically; QFile::rename refuses an existing name.
bool renameOver(const QString& from, const QString& to)
{
    // Both names must be on one file system, which holds here because callers pass names in the
    // same folder. On failure the callers take the reason from errno.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Our own sentences pass unchanged; the engine's text gets one in front.
[[noreturn]] void rethrowExplained(const QString& sentence)
{
    // Call this only from inside a catch handler: the bare throw needs a current exception and
    // ends the program without one. Exceptions other than dbkit::Error pass through untouched.
    try {
        throw;
    } catch (const dbkit::Error& e) {
        // An error without engine codes whose text starts at U+0400 or above, where Cyrillic
        // begins, counts as our own sentence. "Не удаётся" starts with U+041D and passes; a text
        // starting with a Latin letter gets `sentence` in front.
        if (isRefusal(e) || (e.codes().isEmpty() && !e.message().isEmpty() && e.message().at(0).unicode() >= 0x400))
            throw;
        throw refusal(sentence, e);
    }
}

QString notChanged(const QString& database, bool existed)
{
    // A clause for the middle of a refusal, so it has no capital letter and no full stop.
    // `existed` must describe the target before the restore began.
    return existed ? QStringLiteral("каталог «%1» не изменён").arg(database)
                   : QStringLiteral("база «%1» не создана").arg(database);
}

// Others working in a catalogue that is replaced would lose their work, or
// go on writing into a file the rename unlinks.
void requireUnused(const QString& database, const Credentials& credentials)
{
    // The answer holds only for the moment of the call, so callers ask again right before the step
    // that replaces the catalogue.
    const DatabaseState state = inspect(database, credentials);
    if (state.presence == Presence::Busy)
        throw refusal(QStringLiteral("Каталог «%1» занят или недоступен, заменить его нельзя: закройте программы, "
                                     "работающие с ним, и повторите восстановление.")
                          .arg(database),
                      state.engineText);
    if (state.others > 0)
        throw refusal(QStringLiteral("Каталог «%1» открыт на других рабочих местах (%2), заменить его сейчас нельзя: "
                                     "закройте программу на всех рабочих местах и повторите восстановление.")
                          .arg(database, attachmentsText(state.others)));
}

// Restores `file` under `name` and compares it with `expected`.
Manifest restoreAndProve(const QString& file, const QString& name, const Credentials& credentials,
                         const std::optional<Manifest>& expected, const QString& untouched,
                         const Progress& progress)
{
    // On failure whatever was built under `name` stays behind, and the caller has to remove it.
    // `untouched` is the notChanged clause that each refusal here carries, so this may run only
    // while the target is still intact.
    try {
        restoreDatabase(file, name, credentials, false, progress);
    } catch (const dbkit::Error& e) {
        // A damaged file calls for another copy, while other failures can be cured and the same
        // copy tried again; hence two refusals.
        if (isDamagedBackup(e))
            throw refusal(QStringLiteral("Копия «%1» не восстанавливается: файл обрезан, повреждён или не является "
                                         "резервной копией; %2 — возьмите другую копию.")
                              .arg(QDir::toNativeSeparators(file), untouched),
                          e);
        throw refusal(QStringLiteral("Восстановить копию «%1» не удалось, %2: устраните причину, названную ниже, "
                                     "и повторите.")
                          .arg(QDir::toNativeSeparators(file), untouched),
                      e);
    }
    Manifest restored;
    try {
        // The manifest is taken from the restored database, not from the backup file, so it shows
        // what the restore really produced.
        restored = readManifest(name, credentials);
    } catch (const dbkit::Error& e) {
        throw refusal(QStringLiteral("Восстановленную из «%1» базу не удаётся прочитать, %2: возьмите другую копию.")
                          .arg(QDir::toNativeSeparators(file), untouched),
                      e);
    }
    // With nothing to compare against, the manifest is returned unproven; callers report that
    // through `verified`.
    if (expected) {
        const QStringList diff = differences(*expected, restored);
        if (!diff.isEmpty())
            throw refusal(QStringLiteral("Восстановленная база не совпадает с источником: копия «%1» повреждена или "
                                         "её контрольные суммы от другой копии; %2 — возьмите другую копию.")
                              .arg(QDir::toNativeSeparators(file), untouched),
                          diff.join(QLatin1Char('\n')));
    }
    return restored;
}

// --- a catalogue on this machine -------------------------------------------------

// "<target>.restoring-<pid>" of a process that no longer runs: a restore
// that was killed.
void removeStaleLocal(const QString& path)
{
    const QFileInfo target(path);
    const QString prefix = target.fileName() + QStringLiteral(".restoring-");
    const QDir dir = target.absoluteDir();
    // The hidden filter matters for a target whose name starts with a dot, since its leftovers
    // start with one too.
    for (const QString& name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        bool ok = false;
        // For the target "main.fdb", the leftover "main.fdb.restoring-4711" gives 4711, while a
        // suffix such as "12a" fails to convert and the file is left alone.
        const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
        // Zero and negative numbers would make kill address process groups instead of one process.
        // Our own number is skipped because this process is plainly running.
        if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid())
            continue;
        // Signal 0 delivers nothing and only asks whether the process exists. A process of another
        // user gives EPERM, not ESRCH, so its file is kept.
        if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
            QFile::remove(dir.filePath(name));
    }
}

RestoreReport restoreLocal(const QString& file, const QString& database, const Credentials& credentials,
                           bool replace, const std::optional<Manifest>& expected, const Progress& progress)
{
    removeStaleLocal(database);
    // Decided once and used to the end: it selects the wording of the refusals and which check is
    // made before the rename.
    const bool existed = QFileInfo::exists(database);
    if (existed && !replace)
        throw refusal(QStringLiteral("База данных «%1» уже существует; восстановление поверх неё не запрошено: "
                                     "восстановите копию под другим именем или разрешите замену.")
                          .arg(database));
    // An existing catalogue is replaced only by a copy that can be compared with something; a new
    // name may be filled without that and is reported as not verified.
    if (existed && !expected)
        throw refusal(QStringLiteral("У копии «%1» нет контрольных сумм («%2»), и источник не указан, поэтому заменять "
                                     "ею каталог «%3» нельзя: восстановите её под новым именем или укажите источник.")
                          .arg(QDir::toNativeSeparators(file), manifestPath(QFileInfo(file).fileName()), database));
    if (existed)
        requireUnused(database, credentials);  // before the work; again before the rename

    // Placed beside the target so that the final rename stays within one file system. The process
    // number keeps two programs restoring to the same target out of each other's file.
    const QString temp = QStringLiteral("%1.restoring-%2").arg(database).arg(QCoreApplication::applicationPid());
    // removeStaleLocal skips our own number, so a file left by an earlier process that had the
    // same number is removed here.
    QFile::remove(temp);
    RestoreReport report;
    try {
        report.manifest = restoreAndProve(file, temp, credentials, expected, notChanged(database, existed),
                                          Steps(progress, 1).step(0));
        report.verified = expected.has_value();
        // The restore may have taken long, so the target is looked at again. A target that was
        // absent must still be absent, because the rename would silently replace a file that
        // appeared meanwhile.
        if (existed)
            requireUnused(database, credentials);
        else if (QFileInfo::exists(database))
            throw refusal(QStringLiteral("База данных «%1» появилась во время восстановления: восстановите копию под "
                                         "другим именем.")
                              .arg(database));
        if (!renameOver(temp, database))
            throw refusal(QStringLiteral("Восстановленной базе не удаётся дать имя «%1», %2: %3.")
                              .arg(database, notChanged(database, existed),
                                   QString::fromLocal8Bit(std::strerror(errno))));
    } catch (...) {
        // No path to this handler has changed the target, so removing the side file is the whole
        // undo.
        QFile::remove(temp);
        throw;
    }
    return report;
}

// --- a catalogue on a server ------------------------------------------------------

// Waits while an interrupted restore's database is still shut down.
DatabaseState settled(const QString& database, const Credentials& credentials, int patienceMs = 20000)
{
    // Looks at least once, then every 250 ms until the state is no longer Busy or the patience
    // runs out. The result can therefore still be Busy, and callers have to deal with that.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const DatabaseState state = inspect(database, credentials);
        if (state.presence != Presence::Busy || clock.elapsed() >= patienceMs)
            return state;
        QThread::msleep(250);
    }
}

void dropLeftover(const QString& name, const QString& database, const Credentials& credentials)
{
    // Used where the name must be free before the restore goes on, so a failed drop stops
    // everything. The failure is taken as a sign of another restore at work.
    try {
        dropDatabase(name, credentials);
    } catch (const dbkit::Error& e) {
        throw refusal(QStringLiteral("Временная база «%1» занята: похоже, восстановление в «%2» уже идёт; дождитесь "
                                     "его окончания и повторите.")
                          .arg(name, database),
                      e);
    }
}

// The old catalogue back under its name: from `safety` (its backup) when at
// hand, else from the proven copy beside it. The proven copy and the mark
// stay until it is back, so an interruption here is put right next time.
void putBack(const QString& database, const SideNames& side, QString safety, const Manifest& old,
             const Credentials& credentials)
{
    auto cleanUp = [&] {
        // The mark goes first. If `previous` went first and the run stopped there, the next
        // recover would see a mark without an old catalogue, take the target for a half-built new
        // database and drop it.
        dropQuietly(side.rebuilding, credentials);
        dropQuietly(side.previous, credentials);
        dropQuietly(side.restoring, credentials);
    };
    const DatabaseState now = settled(database, credentials);
    // Untouched after all: the last step failed before it began.
    if (now.presence == Presence::Present) {
        try {
            // Equality with the old manifest shows that the target holds what it held before, so
            // only the side databases need removing.
            if (readManifest(database, credentials) == old) {
                cleanUp();
                return;
            }
        } catch (const dbkit::Error&) {
            // Half rebuilt: put back below.
        }
        // Someone opened what may be half a catalogue: it cannot be put
        // back under them, and the old one must not go.
        if (now.others > 0)
            throw refusal(QStringLiteral("Каталог «%1» открыт на других рабочих местах (%2) и, возможно, восстановлен "
                                         "не до конца; прежний каталог цел и сохранён на сервере как «%3»: закройте "
                                         "программу на всех рабочих местах и повторите восстановление (оно сначала "
                                         "вернёт прежний каталог).")
                              .arg(database, attachmentsText(now.others), side.previous));
    }
    try {
        // Still busy after the wait: the engine's text is thrown so that the handler below wraps
        // it in the refusal that names where the old catalogue is kept.
        if (now.presence == Presence::Busy)
            throw dbkit::Error(now.engineText);
        // The folder and the backup in it last until the end of this try block, which covers the
        // restore that reads it.
        QTemporaryDir work;
        // recover passes an empty `safety`, because the temporary backup belonged to the
        // interrupted run; a new one is made from the side copy.
        if (safety.isEmpty()) {
            safety = work.filePath(QStringLiteral("previous.fbk"));
            backupDatabase(side.previous, safety, credentials);
        }
        restoreDatabase(safety, database, credentials, true);
        // The side copies are dropped only after the rebuilt catalogue matches `old`; on a
        // difference they stay for the next attempt.
        const QStringList diff = differences(old, readManifest(database, credentials));
        if (!diff.isEmpty())
            throw dbkit::Error(diff.join(QLatin1Char('\n')));
    } catch (const dbkit::Error& e) {
        throw refusal(QStringLiteral("Вернуть каталог «%1» в прежнее состояние не удалось, но прежний каталог цел и "
                                     "сохранён на сервере как «%2»: повторите восстановление (оно сначала вернёт "
                                     "прежний каталог) или сделайте копию «%2» и восстановите её в «%1».")
                          .arg(database, side.previous),
                      e);
    }
    cleanUp();
}

// What an interrupted run left beside the target: a mark means the target
// itself was being rebuilt, and it gets back what it held before.
void recover(const QString& database, const SideNames& side, const Credentials& credentials)
{
    const DatabaseState mark = settled(side.rebuilding, credentials);
    if (mark.presence != Presence::Missing) {
        // A mark that stays busy or has someone attached is treated as a restore still running,
        // and nothing beside the target is touched.
        if (mark.presence == Presence::Busy || mark.others > 0)
            throw refusal(QStringLiteral("Каталог «%1» сейчас восстанавливается с другого рабочего места: дождитесь "
                                         "окончания и повторите.")
                              .arg(database),
                          mark.engineText);
        const DatabaseState previous = settled(side.previous, credentials);
        // Mark and old catalogue together mean a replacement was cut short. The old one must be
        // free, since putBack makes a backup of it and drops it afterwards.
        if (previous.presence == Presence::Present && previous.others == 0) {
            putBack(database, side, {}, readManifest(side.previous, credentials), credentials);
        } else if (previous.presence == Presence::Missing) {
            // A restore to a new name was cut short: the half database is its own.
            const DatabaseState target = settled(database, credentials);
            if (target.others > 0)
                throw refusal(QStringLiteral("Недовосстановленная база «%1» открыта (%2): закройте её на всех рабочих "
                                             "местах и повторите.")
                                  .arg(database, attachmentsText(target.others)));
            // The target goes before its mark. In the other order, an interruption between the two
            // would leave half a database that looks like a finished catalogue.
            dropLeftover(database, database, credentials);
            dropLeftover(side.rebuilding, database, credentials);
        } else {
            throw refusal(QStringLiteral("Прежний каталог «%1» занят, вернуть его в «%2» сейчас нельзя: закройте его "
                                         "и повторите восстановление.")
                              .arg(side.previous, database),
                          previous.engineText);
        }
    }
    // Once no mark is left, the target does not depend on these two, so they can go. They have to
    // be gone because the restore creates databases under the same names.
    for (const QString& name : {side.restoring, side.previous})
        if (inspect(name, credentials).presence != Presence::Missing)
            dropLeftover(name, database, credentials);
}

RestoreReport restoreOnServer(const QString& file, const QString& database, const Credentials& credentials,
                              bool replace, const std::optional<Manifest>& expected, const Progress& progress)
{
    // The names depend on the target alone, with no process number, so a later run from any desk
    // finds what this one left.
    const SideNames side = SideNames::of(database);
    // Has to come before the target is inspected: it may drop a half-built database or bring the
    // old catalogue back, which changes the answer.
    recover(database, side, credentials);
    const DatabaseState before = inspect(database, credentials);
    // A busy target counts as existing, and requireUnused then refuses it.
    const bool existed = before.presence != Presence::Missing;
    if (existed && !replace)
        throw refusal(QStringLiteral("База данных «%1» уже существует; восстановление поверх неё не запрошено: "
                                     "восстановите копию под другим именем или разрешите замену.")
                          .arg(database));
    if (existed && !expected)
        throw refusal(QStringLiteral("У копии «%1» нет контрольных сумм («%2»), и источник не указан, поэтому заменять "
                                     "ею каталог «%3» нельзя: восстановите её под новым именем или укажите источник.")
                          .arg(QDir::toNativeSeparators(file), manifestPath(QFileInfo(file).fileName()), database));
    if (existed)
        requireUnused(database, credentials);

    // Replacing runs four steps: prove the copy, back up the old catalogue, restore that backup
    // aside, rebuild the target. A new name needs only the proof and the build.
    const Steps steps(progress, existed ? 4 : 2);
    RestoreReport report;
    // 1. The copy is proven beside the target, which nobody touches yet.
    try {
        report.manifest = restoreAndProve(file, side.restoring, credentials, expected, notChanged(database, existed),
                                          steps.step(0));
    } catch (...) {
        dropQuietly(side.restoring, credentials);
        throw;
    }
    report.verified = expected.has_value();

    if (!existed) {
        // 2. The same file again under the final name, marked while it is built.
        bool ours = false;
        try {
            // The mark exists before the first byte of the target, so an interrupted build is
            // always recognised by recover.
            createMark(side.rebuilding, credentials);
            if (inspect(database, credentials).presence != Presence::Missing)
                throw refusal(QStringLiteral("База данных «%1» появилась во время восстановления: восстановите копию "
                                             "под другим именем.")
                                  .arg(database));
            // Set only after the name was seen to be free, so the handler below never drops a
            // database that someone else created there.
            ours = true;
            restoreDatabase(file, database, credentials, false, steps.step(1));
            // Compared with the manifest of the first restore and not with `expected`, so this
            // check works for a copy without checksums too.
            const QStringList diff = differences(report.manifest, readManifest(database, credentials));
            if (!diff.isEmpty())
                throw dbkit::Error(diff.join(QLatin1Char('\n')));
            // Part of the attempt on purpose: a finished database whose mark remained would be
            // dropped by the next recover, so failing here undoes the build.
            dropDatabase(side.rebuilding, credentials);
        } catch (...) {
            // Target first and mark second, in the same order as in recover.
            if (ours)
                dropQuietly(database, credentials);
            dropQuietly(side.rebuilding, credentials);
            dropQuietly(side.restoring, credentials);
            rethrowExplained(QStringLiteral("Восстановление в «%1» прервано на последнем шаге, %2: устраните причину, "
                                            "названную ниже, и повторите.")
                                 .arg(database, notChanged(database, false)));
        }
        dropQuietly(side.restoring, credentials);
        return report;
    }

    // 2. The old catalogue is copied beside itself and proven, before
    // anything is done to it: the server cannot rename a database.
    QTemporaryDir work;
    const QString safety = work.filePath(QStringLiteral("previous.fbk"));
    Manifest old;
    try {
        if (!work.isValid())
            throw dbkit::Error(QStringLiteral("Не удаётся создать временную папку: %1.").arg(work.errorString()));
        backupDatabase(database, safety, credentials, steps.step(1));
        restoreDatabase(safety, side.previous, credentials, false, steps.step(2));
        // Read from the side copy, so `old` describes what can really be brought back and not
        // merely what the backup was meant to hold.
        old = readManifest(side.previous, credentials);
        requireUnused(database, credentials);
        // Catches writes made since the backup: if a table had 100 rows then and has 101 now,
        // going on would lose the new row.
        if (readManifest(database, credentials) != old)
            throw refusal(QStringLiteral("Каталог «%1» изменился во время восстановления, %2: закройте программу на всех "
                                         "рабочих местах и повторите.")
                              .arg(database, notChanged(database, true)));
        // Comes last, once the side copy is proven. From here on, a mark with `previous` beside it
        // tells recover to put the old catalogue back; before it, `previous` is only a leftover to
        // drop.
        createMark(side.rebuilding, credentials);
    } catch (...) {
        dropQuietly(side.previous, credentials);
        dropQuietly(side.restoring, credentials);
        rethrowExplained(QStringLiteral("Сохранить прежний каталог «%1» перед заменой не удалось, %2: устраните причину, "
                                        "названную ниже, и повторите.")
                             .arg(database, notChanged(database, true)));
    }

    // 3. The proven copy takes the target's place; the old one comes back
    // unless the result is proven too.
    try {
        // The last look before the target is overwritten. Nothing has been done to it yet, so
        // dropping the side databases is enough on failure.
        requireUnused(database, credentials);
    } catch (...) {
        dropQuietly(side.rebuilding, credentials);
        dropQuietly(side.previous, credentials);
        dropQuietly(side.restoring, credentials);
        throw;
    }
    try {
        // The target is overwritten from here, and each failure below has to go through putBack.
        restoreDatabase(file, database, credentials, true, steps.step(3));
        const QStringList diff = differences(report.manifest, readManifest(database, credentials));
        if (!diff.isEmpty())
            throw dbkit::Error(diff.join(QLatin1Char('\n')));
        // Dropping the mark completes the replacement. If that fails, the old catalogue is put
        // back, as recover would do on seeing the mark.
        dropDatabase(side.rebuilding, credentials);
    } catch (...) {
        // Held while putBack runs and reported only if it succeeds; when putBack throws, its
        // refusal goes out instead, because it tells where the old catalogue is kept.
        const std::exception_ptr failure = std::current_exception();
        putBack(database, side, safety, old, credentials);
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            rethrowExplained(QStringLiteral("Заменить каталог «%1» не удалось, прежний каталог оставлен без изменений: "
                                            "устраните причину, названную ниже, и повторите.")
                                 .arg(database));
        }
    }
    // The mark is already gone, so if either of these stays behind, the next recover simply drops
    // it.
    dropQuietly(side.previous, credentials);
    dropQuietly(side.restoring, credentials);
    return report;
}

} // namespace

SideNames SideNames::of(const QString& database)
{
    // The suffix is added to the whole string, so a host in front is kept: "srv:main.fdb" gives
    // "srv:main.fdb.restoring".
    return {database + QStringLiteral(".restoring"), database + QStringLiteral(".previous"),
            database + QStringLiteral(".rebuilding")};
}

BackupReport makeBackup(const QString& database, const QString& file, const Credentials& credentials,
                        const Progress& progress)
{
    const Steps steps(progress, 2);
    // The new pair is built beside the old one, which keeps its names until the new copy has been
    // restored on trial.
    const QString fresh = file + QStringLiteral(".new");
    const QString freshSums = manifestPath(file) + QStringLiteral(".new");
    BackupReport report;
    try {
        // Wrapped even when nobody listens, because the last `done` reported becomes the size in
        // the report.
        backupDatabase(database, fresh, credentials, [&](qint64 done, qint64 total) {
            report.bytes = done;
            if (const Progress p = steps.step(0))
                p(done, total);
        });
        // What the file holds is what a restore of it holds: desks writing
        // meanwhile changed the catalogue, not the copy.
        QTemporaryDir trial;
        if (!trial.isValid())
            throw dbkit::Error(QStringLiteral("Не удаётся создать временную папку для проверки копии: %1.")
                                   .arg(trial.errorString()));
        // The trial is a full restore into a temporary folder on this machine, whatever server the
        // catalogue is on, so it needs room here for the whole database.
        const QString trialDb = trial.filePath(QStringLiteral("trial.fdb"));
        try {
            restoreDatabase(fresh, trialDb, {}, false, steps.step(1));
            report.manifest = readManifest(trialDb, {});
        } catch (...) {
            rethrowExplained(QStringLiteral("Копия базы «%1» не восстанавливается, сохранять её нельзя: повторите "
                                            "копирование, а если ошибка повторится, проверьте базу.")
                                 .arg(database));
        }
        // Set by hand because the manifest was read from the trial database, whose path is of no
        // use to anyone later.
        report.manifest.source = database;
        report.manifest.made = QDateTime::currentDateTimeUtc();
        // Written before either rename, so a failure to write the manifest leaves the earlier
        // backup and its manifest as they were.
        writeManifest(freshSums, report.manifest);
        // A pair that a kill splits here refuses to restore: never a
        // backup with the manifest of another.
        if (!renameOver(fresh, file) || !renameOver(freshSums, manifestPath(file)))
            throw dbkit::Error(QStringLiteral("Не удаётся записать файл копии «%1»: %2.")
                                   .arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (const dbkit::Error& e) {
        QFile::remove(fresh);
        QFile::remove(freshSums);
        // The file is written under a passing name; the librarian knows hers.
        QString message = e.message();
        message.replace(fresh, file);
        try {
            // The corrected text needs a new error, thrown and caught at once so that
            // rethrowExplained has a current exception to examine. The codes go along because it
            // tests them.
            throw dbkit::Error(message, e.codes());
        } catch (...) {
            rethrowExplained(QStringLiteral("Копию базы «%1» сделать не удалось: устраните причину, названную ниже, и "
                                            "повторите.")
                                 .arg(database));
        }
    } catch (...) {
        // The same clean-up for exceptions of other types, which rethrowExplained lets through
        // unchanged.
        QFile::remove(fresh);
        QFile::remove(freshSums);
        rethrowExplained(QStringLiteral("Копию базы «%1» сделать не удалось: устраните причину, названную ниже, и "
                                        "повторите.")
                             .arg(database));
    }
    return report;
}

RestoreReport restoreVerified(const QString& file, const QString& database, const Credentials& credentials,
                              bool replace, const std::optional<QString>& source, const Progress& progress)
{
    const DatabaseName target = DatabaseName::parse(database);
    if (target.path.isEmpty())
        throw refusal(QStringLiteral("Не указана база данных, в которую восстанавливать копию."));
    if (!QFileInfo(file).isFile())
        throw refusal(QStringLiteral("Файла копии «%1» нет: укажите существующий файл резервной копии.")
                          .arg(QDir::toNativeSeparators(file)));
    std::optional<Manifest> expected;
    try {
        // A given source is read live and wins over the manifest beside the file. The result may
        // be empty, and then the copy can go only under a new name.
        expected = source ? std::optional<Manifest>(readManifest(*source, credentials)) : readManifestFile(file);
    } catch (const dbkit::Error& e) {
        if (source)
            throw refusal(QStringLiteral("Базу-источник «%1» прочитать не удалось, %2: проверьте её имя и доступ к ней.")
                              .arg(*source, notChanged(database, true)),
                          e);
        throw refusal(QStringLiteral("Контрольные суммы копии «%1» прочитать не удалось: восстановите копию без них под "
                                     "новым именем или возьмите другую копию.")
                          .arg(QDir::toNativeSeparators(file)),
                      e);
    }
    // The parsed name only selects the path and catches an empty one; the full string, host
    // included, is what both functions receive.
    return target.isLocal() ? restoreLocal(file, database, credentials, replace, expected, progress)
                            : restoreOnServer(file, database, credentials, replace, expected, progress);
}

} // namespace backup
