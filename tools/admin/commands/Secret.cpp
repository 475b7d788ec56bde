/*
 * Reads one line from standard input as a password, prompting on stderr and switching the echo off
 * around the read only when input is a terminal.
 */
#include "Secret.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace admin {

QString readSecret(const QString& prompt)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", qPrintable(prompt));
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.push_back(char(c));
    // Input piped with CRLF line ends still carries the carriage return, which is no part of the
    // password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (terminal) {
        // The user's Enter was not echoed, so the line break is written here.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputc('\n', stderr);
    }
    QString secret = QString::fromStdString(line);
    std::fill(line.begin(), line.end(), '\0');
    return secret;
}

} // namespace admin
