#pragma once
// The catalogue's roles (data/sql/roles.sql) and what each lets a librarian
// do in the program. The database enforces the grants; the program only
// disables what the role would be refused anyway, so a librarian never fills
// in a card the server will not take.

#include <QList>
#include <QString>

namespace accounts {

struct Role {
    const char* name;     // the SQL role, as in roles.sql
    const char* caption;  // what the librarian reads
};

// Strongest first: a user granted several works with the first of them.
const QList<Role>& roles();
bool isRole(const QString& name);
// The caption of a role name; the name itself when it is none of ours.
QString roleCaption(const QString& name);

// The program's commands as the roles divide them.
enum class Right {
    Catalogue,       // books and their lists, reference lists, labels
    BasketArchive,   // moving books to the basket and the archive and back
    Marc,            // MARC import and export, copy cataloguing
    Registers,       // registration and inventory books
    SumBook,         // the summary accounting book
    Faculty,         // faculties, chairs, specialities and their subjects
    Users,           // accounts and their roles
    Backup,          // backup and restore
    PruneHistory,    // exporting and deleting old history
};

// What one attachment may do: its role, or full rights for the owner
// (SYSDBA, RDB$ADMIN) and for an embedded catalogue, which checks nobody.
class Rights {
public:
    // Everything (the default).
    Rights() = default;
    // The rights of `role` ("SW_STOCK"); an empty or foreign role on a
    // server may change nothing.
    static Rights forRole(const QString& role);
    static Rights full() { return Rights(); }

    bool may(Right right) const;
    bool readOnly() const;
    QString role() const { return m_role; }

private:
    bool m_full = true;
    QString m_role;
};

} // namespace accounts
