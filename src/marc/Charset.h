#pragma once
// Which character set an ISO 2709 record is in. MARC 21 declares it in
// leader/09 ("a" UTF-8, blank MARC-8), UNIMARC in field 100 $a/26-33 ("50"
// UTF-8; RUSMARC's code "89", Windows-1251, usually as G1 after "01"). Declarations lie often enough that a
// guess is checked against the bytes: a decoder fed the wrong set yields
// garbage or empty subfields without any error, so a record whose bytes
// cannot be in the chosen set is refused, with the reason, instead; advice
// names only a set the bytes fit. A UTF-8 record with a few stray bytes is
// read, the stray bytes marked.

#include "marc/BookDescription.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace marc {

enum class Charset { Auto, Utf8, Marc8, Cp1251 };

QString charsetName(Charset charset);  // "utf-8", "marc-8", "cp1251", "auto"
std::optional<Charset> charsetFromName(const QString& name);

struct CharsetChoice {
    Charset charset = Charset::Utf8;
    QString error;  // set when the record must be refused
};

// `declared` is leader/09 (MARC 21) or 100 $a/26-33 (UNIMARC), empty when
// absent; `data` is the record's bytes. `requested` overrides the
// declaration but not the check.
CharsetChoice chooseCharset(const QByteArray& data, Scheme scheme, const QByteArray& declared,
                            Charset requested);

// What a record's bytes say about themselves.
bool isValidUtf8(const QByteArray& data);
// Valid UTF-8 with at least one character beyond ASCII.
bool looksLikeUtf8(const QByteArray& data);
// Well-formed multi-byte sequences against bytes that fit none.
struct Utf8Evidence {
    int sequences = 0;
    int invalid = 0;
};
Utf8Evidence utf8Evidence(const QByteArray& data);
// UTF-8 with more good sequences than stray bytes: a UTF-8 record with a
// few damaged bytes, not a record of another set.
bool mostlyUtf8(const QByteArray& data);
// High bytes, none of them the one Windows-1251 leaves undefined.
bool fitsCp1251(const QByteArray& data);
// Holds a byte MARC-8 leaves undefined (outside escape sequences).
bool hasNonMarc8Bytes(const QByteArray& data);

} // namespace marc
