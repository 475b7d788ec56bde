#include "dbkit/Refusal.h"

#include <ibase.h>

namespace dbkit {

const QString kChangedElsewhere =
    QStringLiteral("Запись изменена другим пользователем. Данные обновлены, повторите изменение.");
const QString kDeletedElsewhere = QStringLiteral("Запись удалена другим пользователем. Данные обновлены.");
const QString kNoPermission =
    QStringLiteral("Недостаточно прав: ваша роль в этой базе данных не разрешает это действие.");

namespace {

QString sentence(RefusalKind kind)
{
    switch (kind) {
    case RefusalKind::Conflict:
        return QStringLiteral("Эту запись сейчас изменяет другой пользователь. Повторите действие немного позже.");
    case RefusalKind::DuplicateKey:
        return QStringLiteral("Такая запись уже есть (возможно, её только что внёс другой пользователь). "
                              "Проверьте данные.");
    case RefusalKind::StillInUse:
        return QStringLiteral("Запись используется в других записях, поэтому её нельзя удалить или изменить.");
    case RefusalKind::MissingTarget:
        return QStringLiteral("Связанная запись не найдена: возможно, её только что удалил другой пользователь. "
                              "Обновите данные и повторите действие.");
    case RefusalKind::NoPermission:
        return kNoPermission;
    case RefusalKind::None:
        break;
    }
    return QString();
}

Error withSentence(const QString& text, const Error& server)
{
    return Error(text + QStringLiteral("\n\n") + server.message(), server.codes());
}

} // namespace

RefusalKind refusalKind(const Error& e)
{
    if (e.hasCode(isc_update_conflict) || e.hasCode(isc_deadlock) || e.hasCode(isc_lock_conflict)
        || e.hasCode(isc_lock_timeout))
        return RefusalKind::Conflict;
    if (e.hasCode(isc_unique_key_violation) || e.hasCode(isc_no_dup))
        return RefusalKind::DuplicateKey;
    if (e.hasCode(isc_foreign_key_references_present))
        return RefusalKind::StillInUse;
    if (e.hasCode(isc_foreign_key_target_doesnt_exist))
        return RefusalKind::MissingTarget;
    if (e.hasCode(isc_foreign_key))
        return RefusalKind::StillInUse;
    if (e.hasCode(isc_no_priv))
        return RefusalKind::NoPermission;
    return RefusalKind::None;
}

Error explained(const Error& error)
{
    const RefusalKind kind = refusalKind(error);
    if (kind == RefusalKind::None || error.message().startsWith(sentence(kind)))
        return error;
    return withSentence(sentence(kind), error);
}

Error changedElsewhere(const Error* server)
{
    return server ? withSentence(kChangedElsewhere, *server) : Error(kChangedElsewhere);
}

Error deletedElsewhere() { return Error(kDeletedElsewhere); }

} // namespace dbkit
