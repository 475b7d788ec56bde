#pragma once
// The one exception type of the data layer. It carries the server's message
// text unchanged, so the error box shows the librarian what Firebird said;
// for the refusals of shared work (see Refusal.h) a Russian sentence saying
// what happened and what to do comes first, the server's text below it.

#include <QList>
#include <QString>
#include <stdexcept>

namespace dbkit {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    // A server error: its text and the status codes of its status vector.
    Error(const QString& message, const QList<long>& codes)
        : std::runtime_error(message.toStdString()), m_message(message), m_codes(codes) {}
    const QString& message() const noexcept { return m_message; }
    // The server's status codes (isc_...); empty for the kit's own errors.
    const QList<long>& codes() const noexcept { return m_codes; }
    bool hasCode(long code) const { return m_codes.contains(code); }

private:
    QString m_message;
    QList<long> m_codes;
};

} // namespace dbkit
