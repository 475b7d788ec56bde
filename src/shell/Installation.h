#pragma once
// Where the program keeps its files. Run from a build tree, everything lives
// beside the executable, as designed: configuration, video, card template,
// Basa. Installed by the package, the executable sits in a system directory
// the librarian cannot write; then the configuration, Basa, the filled card
// and the daily backups live in the user's data directory, and the video and
// card template are taken from the package's share directory.

#include <QString>

namespace shell {

struct Installation {
    // The package's share directory for an executable in `exeDir`
    // (<prefix>/bin -> <prefix>/share/shelfwise/), empty when there is none.
    static QString shareDir(const QString& exeDir);
    // Installed: the package's share directory is there and no configuration
    // lies beside the executable.
    static bool installed(const QString& exeDir);
    // The program directory (with trailing separator) for an executable in
    // `exeDir`: `exeDir` itself in a build tree; installed, `userDir`
    // (default: the user's data directory), made ready on first use with
    // Basa and copies of the share directory's video and card template (a
    // library may then adapt its own template).
    static QString programDir(const QString& exeDir, const QString& userDir = QString());
};

} // namespace shell
