/*
 * Sorts server errors into kinds by their codes and puts a sentence for the user in front of the
 * server's own message. refusalKind() chooses the kind, sentence() words it, and explained() joins
 * the two. Query::checkUnchanged also relies on the kind: it rethrows a refusal it recognises, but
 * takes None to mean that the refresh statement cannot be locked and runs it again without the
 * lock.
 */
#include "dbkit/Refusal.h"

#include <ibase.h>

#include <QRegularExpression>

namespace dbkit {

// Query::checkUnchanged passes these same texts on in RowChangedElsewhere.
const QString kChangedElsewhere =
    QStringLiteral("Запись изменена другим пользователем. Данные обновлены, повторите изменение.");
const QString kDeletedElsewhere = QStringLiteral("Запись удалена другим пользователем. Данные обновлены.");

namespace {

// The column a validation error names: "INVENT_BOOK"."DATA" -> DATA.
QString columnNamed(const Error& error)
{
    static const QRegularExpression column(QStringLiteral("column \"[^\"]*\"\\.\"([^\"]+)\""));
    const QRegularExpressionMatch m = column.match(error.message());
    return m.hasMatch() ? m.captured(1) : QString();
}

QString sentence(RefusalKind kind, const Error& error)
{
    switch (kind) {
    case RefusalKind::NotValid: {
        // The name comes from the message text, not from a code; when the pattern finds none, the
        // general wording is used.
        const QString column = columnNamed(error);
        return (column.isEmpty() ? QStringLiteral("Обязательное поле не заполнено или его значение недопустимо")
                                 : QStringLiteral("Поле %1 не заполнено или его значение недопустимо").arg(column))
            + QStringLiteral(": запись не сохранена. Заполните поле и сохраните запись снова.");
    }
    case RefusalKind::DateOutOfRange:
        return QStringLiteral("Дата вне допустимых пределов (годы с 1 по 9999): запись не сохранена. "
                              "Исправьте дату и сохраните запись снова.");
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
    case RefusalKind::None:
        break;
    }
    return QString();
}


// The server's codes go into the new error, so it can still be sorted by kind after the sentence
// is added.
Error withSentence(const QString& text, const Error& server)
{
    return Error(text + QStringLiteral("\n\n") + server.message(), server.codes());
}

} // namespace

// An error may carry several codes and the first match decides, so the order of the tests matters.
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
    // Tested after the two more specific foreign key codes: placed earlier, it would report a
    // missing target as a record still in use when both codes are present.
    if (e.hasCode(isc_foreign_key))
        return RefusalKind::StillInUse;
    if (e.hasCode(isc_not_valid) || e.hasCode(isc_not_valid_for) || e.hasCode(isc_not_valid_for_var))
        return RefusalKind::NotValid;
    if (e.hasCode(isc_datetime_range_exceeded) || e.hasCode(isc_date_range_exceeded))
        return RefusalKind::DateOutOfRange;
    return RefusalKind::None;
}

Error explained(const Error& error)
{
    const RefusalKind kind = refusalKind(error);
    const QString said = sentence(kind, error);
    // Explaining an error twice adds nothing: the server's message is kept below the sentence, so
    // the second pass finds the same column, builds the same sentence and sees it already at the
    // start.
    if (kind == RefusalKind::None || error.message().startsWith(said))
        return error;
    return withSentence(said, error);
}

// With a server error its message and codes are kept below the text; null gives the text alone.
Error changedElsewhere(const Error* server)
{
    return server ? withSentence(kChangedElsewhere, *server) : Error(kChangedElsewhere);
}

Error deletedElsewhere() { return Error(kDeletedElsewhere); }

} // namespace dbkit
