/*
 * Holds the list of roles and decides what each may do. forRole() reduces a role name to an
 * upper-cased string and a full-rights flag, and may() and readOnly() answer from those two alone.
 * The names in the list are repeated as literals in these checks, so a renamed role must be
 * changed in both.
 */
#include "accounts/Roles.h"

namespace accounts {

const QList<Role>& roles()
{
    static const QList<Role> list{
        {"SW_ADMIN", "Администратор"},
        {"SW_CATALOGUER", "Каталогизатор"},
        {"SW_STOCK", "Учёт фонда"},
        {"SW_READER", "Просмотр"},
    };
    return list;
}

bool isRole(const QString& name)
{
    for (const Role& r : roles())
        if (name.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString roleCaption(const QString& name)
{
    for (const Role& r : roles())
        if (name.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(r.caption);
    return name;
}

Rights Rights::forRole(const QString& role)
{
    Rights rights;
    rights.m_role = role.toUpper();
    // The flag is true by default, so it has to be set for each role; otherwise an unknown one
    // would keep full rights.
    rights.m_full = rights.m_role == QLatin1String("SW_ADMIN") || rights.m_role == QLatin1String("RDB$ADMIN");
    return rights;
}

bool Rights::may(Right right) const
{
    if (m_full)
        return true;
    if (m_role == QLatin1String("SW_CATALOGUER"))
        return right == Right::Catalogue || right == Right::BasketArchive || right == Right::Marc;
    if (m_role == QLatin1String("SW_STOCK"))
        return right == Right::Registers || right == Right::SumBook || right == Right::Faculty;
    // Users, Backup and PruneHistory appear in neither list above, so they need full rights.
    return false;
}

bool Rights::readOnly() const
{
    return !m_full && m_role != QLatin1String("SW_CATALOGUER") && m_role != QLatin1String("SW_STOCK");
}

} // namespace accounts
