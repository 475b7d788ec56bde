#pragma once

#include <QString>

#include <stdexcept>

namespace officekit {

// The one failure type of the kit. The text is UTF-8 so that the application's
// error handler can show it as it is.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);

    QString message() const;
};

} // namespace officekit
