#pragma once
// Book codes by a 64-bit fingerprint of a text (a control number, a title),
// several codes to a fingerprint: what an import keeps of every book of the
// catalogue to tell a duplicate without asking the server for each record.
// Two parallel arrays, open addressing: about 24 bytes a book, where a hash
// of strings took over a hundred. A fingerprint only names candidates; the
// caller checks each against the database.

#include <QString>

#include <cstdint>
#include <vector>

namespace copycat {

class CodesByKey {
public:
    static std::uint64_t fingerprint(const QString& text);

    void insert(std::uint64_t key, int code);
    // Every code inserted with `key`, in the order inserted.
    std::vector<int> codes(std::uint64_t key) const;
    std::size_t size() const { return m_size; }

private:
    void grow();
    std::vector<std::uint64_t> m_keys;
    std::vector<int> m_codes;  // 0: the slot is free
    std::size_t m_size = 0;
};

} // namespace copycat
