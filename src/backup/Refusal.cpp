#include "backup/Refusal.h"

namespace backup {

namespace {

// gbak's own message facility: codes 336330752 + n.
constexpr long kGbakFirst = 336330752L;
constexpr long kGbakLast = kGbakFirst + 65535;

// Marks a refusal among the codes; no engine code comes near it.
constexpr long kRefusalMark = (1L << 30) - 1;

} // namespace

dbkit::Error refusal(const QString& sentence, const QString& detail)
{
    return dbkit::Error(detail.isEmpty() ? sentence : sentence + QStringLiteral("\n\n") + detail, {kRefusalMark});
}

dbkit::Error refusal(const QString& sentence, const dbkit::Error& cause)
{
    return dbkit::Error(sentence + QStringLiteral("\n\n") + cause.message(), cause.codes() + QList<long>{kRefusalMark});
}

bool isRefusal(const dbkit::Error& error)
{
    return error.hasCode(kRefusalMark);
}

bool isDamagedBackup(const dbkit::Error& error)
{
    for (const long code : error.codes())
        if (code >= kGbakFirst && code <= kGbakLast)
            return true;
    return false;
}

} // namespace backup
