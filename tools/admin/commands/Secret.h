#pragma once
// Reading a password for the account commands: from the terminal with the
// echo off, or a line of standard input when that is no terminal (scripts).
// Nothing read is ever printed.

#include <QString>

namespace admin {

QString readSecret(const QString& prompt);

} // namespace admin
