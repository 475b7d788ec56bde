#pragma once
// The one exception type of the data layer. It carries the server's message
// text unchanged, so the error box shows the librarian what Firebird said.

#include <QString>
#include <stdexcept>

namespace dbkit {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace dbkit
