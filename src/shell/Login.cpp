#include "shell/Login.h"

#include "accounts/Login.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "uikit/Dialogs.h"

namespace {

// The second line holds the user name; the lines after it stay as they are.
void remember(TDM_frm& dm, const QString& user)
{
    QStringList lines = dm.ConfigLines;
    if (lines.value(1) == user || lines.isEmpty() || !data::fitsWin1251(user))
        return;
    while (lines.size() < 2)
        lines << QString();
    lines[1] = user;
    try {
        data::writeConfigLines(dm.configFileName(), lines);
        dm.ConfigLines = lines;
    } catch (const dbkit::Error&) {
        // A read-only program directory costs only the remembered name.
    }
}

} // namespace

std::optional<QString> loginLibrarian(TDM_frm& dm, const QString& databaseName)
{
    // Nothing remembered: the connection's own user, as the dialog always offered.
    QString offered = dm.ConfigLines.value(1).trimmed();
    if (offered.isEmpty())
        offered = dm.C_DB->userName();
    const std::optional<uikit::Dialogs::Login> answer = uikit::Dialogs::instance().login(nullptr, databaseName, offered);
    if (!answer)
        return std::nullopt;
    const QString user = answer->user.trimmed().isEmpty() ? offered : answer->user.trimmed();
    const QStringList params = accounts::loginParams(databaseName, user, answer->password);
    dm.C_DB->setParams(params);
    accounts::setCurrentRights(accounts::rightsOf(databaseName, params));
    if (user != offered)
        remember(dm, user);
    return answer->password;
}
