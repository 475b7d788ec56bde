#include "copycat/CodesByKey.h"

#include <QCryptographicHash>

#include <cstring>

namespace copycat {
namespace {

std::size_t slotOf(std::uint64_t key, std::size_t size)
{
    std::uint64_t h = key * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
    return std::size_t(h) & (size - 1);
}

} // namespace

std::uint64_t CodesByKey::fingerprint(const QString& text)
{
    // 64 bits of a real digest: two different texts share one about once in
    // 10^19 pairs, and then only cost a look at the database.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
    std::uint64_t key = 0;
    std::memcpy(&key, digest.constData(), sizeof key);
    return key;
}

void CodesByKey::insert(std::uint64_t key, int code)
{
    if ((m_size + 1) * 2 > m_codes.size())
        grow();
    std::size_t i = slotOf(key, m_codes.size());
    while (m_codes[i] != 0)
        i = (i + 1) & (m_codes.size() - 1);
    m_keys[i] = key;
    m_codes[i] = code;
    ++m_size;
}

std::vector<int> CodesByKey::codes(std::uint64_t key) const
{
    std::vector<int> found;
    if (m_codes.empty())
        return found;
    // Codes of one key lie along its probe run, in the order inserted.
    for (std::size_t i = slotOf(key, m_codes.size()); m_codes[i] != 0; i = (i + 1) & (m_codes.size() - 1))
        if (m_keys[i] == key)
            found.push_back(m_codes[i]);
    return found;
}

void CodesByKey::grow()
{
    std::vector<std::uint64_t> keys;
    std::vector<int> codes;
    keys.swap(m_keys);
    codes.swap(m_codes);
    const std::size_t size = std::max<std::size_t>(1024, codes.size() * 2);
    m_keys.assign(size, 0);
    m_codes.assign(size, 0);
    m_size = 0;
    // Old slots in order keep the codes of one key in their order: a run
    // wraps only at the table's end, where insertion order could turn; the
    // probe run is walked from its start, so walk the old table from a free
    // slot on.
    std::size_t start = 0;
    while (start < codes.size() && codes[start] != 0)
        ++start;
    for (std::size_t n = 0; n < codes.size(); ++n) {
        const std::size_t i = (start + n) % codes.size();
        if (codes[i] != 0)
            insert(keys[i], codes[i]);
    }
}

} // namespace copycat
