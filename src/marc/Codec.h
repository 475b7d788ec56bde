#pragma once
// Records in and out: ISO 2709 bytes in any of our charsets to a Record (the
// checked frame is read directly, charsets are converted by YAZ), and a Record
// to ISO 2709 or MARCXML in UTF-8 by YAZ's writer. One Codec keeps
// its YAZ handles for many records; it is not for several threads at once.

#include "marc/Charset.h"
#include "marc/Record.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <optional>

namespace marc {

class Codec {
public:
    Codec();
    ~Codec();
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    // One whole ISO 2709 record that passed iso2709::check(), read in
    // `charset` (not Auto), its text as it came (not composed, not
    // validated: see validRecord()). Bytes the charset does not define
    // become U+FFFD and each field holding one is named in `warnings`.
    // nullopt with `error` set when YAZ lacks the charset.
    std::optional<Record> decode(const QByteArray& iso, Charset charset, QString* error,
                                 QStringList* warnings = nullptr);

    // The record in UTF-8, its charset marked as such (leader/09 "a" in
    // MARC 21, 100 $a/26-29 "50" in UNIMARC), always a valid record of the
    // scheme (validRecord()).
    QByteArray toIso2709(const Record& record, Scheme scheme);
    // One MARCXML <record> element.
    QByteArray toMarcXml(const Record& record, Scheme scheme);

private:
    void load(const Record& record, Scheme scheme);
    // Text of a subfield: UTF-8 as it is, other charsets through YAZ's iconv.
    QString text(const char* p, qsizetype n, void* cd);
    QByteArray m_converted;
    bool m_bad = false;  // the last text() met bytes it could not convert
    void* m_marc;
    void* m_marc8 = nullptr;
    void* m_cp1251 = nullptr;
    void* m_buffer;
};

// Reads the <record> element the reader stands on (namespaced or not) up to
// its end tag. nullopt with `error` set on a malformed record.
std::optional<Record> readMarcXmlRecord(QXmlStreamReader& xml, QString* error);

// Marks the record's charset as UTF-8 in the scheme's own way.
void markUtf8(Record& record, Scheme scheme);

} // namespace marc
