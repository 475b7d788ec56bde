#pragma once
// Forced writes off for the length of a bulk load into a local catalogue
// (generate, import), as they were afterwards. A local catalogue is opened by
// this process alone while the tool runs; a catalogue on a server is shared:
// its write mode is left to the server's administrator, and the load is only
// slower.

#include "dbkit/DatabaseAdmin.h"

#include <QString>

namespace admin {

class UnforcedWrites {
public:
    // `login` is who may change the file's write mode.
    UnforcedWrites(const QString& name, const dbkit::CreateOptions& login);
    ~UnforcedWrites();
    UnforcedWrites(const UnforcedWrites&) = delete;
    UnforcedWrites& operator=(const UnforcedWrites&) = delete;

private:
    QString m_name;
    dbkit::CreateOptions m_options;
    bool m_wasOn = false;
};

} // namespace admin
