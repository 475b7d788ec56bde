#pragma once
// One attachment to a Firebird service manager, detached on destruction. A
// local name reaches the embedded engine of this very process, so a backup
// sees the databases the program holds open; "host:..." reaches a server.

#include "backup/DatabaseName.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace dbkit::fb {
class Service;
}

namespace backup {

// A service parameter block under construction.
class ServiceParameters {
public:
    explicit ServiceParameters(char first);
    ServiceParameters& text(char tag, const QString& value);
    ServiceParameters& number(char tag, quint32 value);
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class ServiceConnection {
public:
    // Throws dbkit::Error with the engine's message.
    ServiceConnection(const DatabaseName& database, const Credentials& credentials);
    ~ServiceConnection();
    ServiceConnection(const ServiceConnection&) = delete;
    ServiceConnection& operator=(const ServiceConnection&) = delete;

    void start(const ServiceParameters& request);

    // Streams a running action's output (the gbak file when it writes to
    // "stdout") to `sink` until the service ends. A sink that throws stops
    // the service.
    void receive(const std::function<void(const char* data, int size)>& sink);
    // Feeds a running action that reads "stdin" from `source`, which fills
    // up to `max` bytes and returns how many (0 at the end), until the
    // service ends.
    void feed(const std::function<int(char* data, int max)>& source);

private:
    std::unique_ptr<dbkit::fb::Service> m_service;
};

} // namespace backup
