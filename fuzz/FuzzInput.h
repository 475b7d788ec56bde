#pragma once
// Turns libFuzzer's bytes into the inputs the program takes: raw bytes,
// text (UTF-8 or UTF-16, so lone surrogates come too), integers.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_at >= m_size; }

    uint8_t byte()
    {
        return m_at < m_size ? m_data[m_at++] : 0;
    }

    int32_t integer()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return int32_t(v);
    }

    // A text of up to `max` bytes of the input, read as UTF-8 or as UTF-16
    // as the next byte says.
    QString text(size_t max)
    {
        const bool utf16 = byte() & 1;
        const size_t n = std::min(max, m_size - std::min(m_size, m_at));
        const char* begin = reinterpret_cast<const char*>(m_data + m_at);
        m_at += n;
        if (!utf16)
            return QString::fromUtf8(begin, qsizetype(n));
        QString s(qsizetype(n / 2), Qt::Uninitialized);
        std::memcpy(s.data(), begin, (n / 2) * 2);
        return s;
    }

    QByteArray rest()
    {
        const size_t n = m_size - std::min(m_size, m_at);
        QByteArray bytes(reinterpret_cast<const char*>(m_data + m_at), qsizetype(n));
        m_at = m_size;
        return bytes;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Stops the run with the input that broke a property.
#define FUZZ_CHECK(condition)                                                    \
    do {                                                                         \
        if (!(condition)) {                                                      \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition,   \
                         __FILE__, __LINE__);                                    \
            std::abort();                                                        \
        }                                                                        \
    } while (0)
