#pragma once
// Reading and writing files of MARC records, one record at a time, so a file
// of any size passes through in constant memory. A damaged record is reported
// with its number and where it starts, and reading goes on with the next one:
// ISO 2709 resynchronises on the record terminator or the next leader,
// MARCXML on the next <record>.

#include "marc/BookDescription.h"
#include "marc/Charset.h"
#include "marc/Codec.h"
#include "marc/Record.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include <memory>

namespace marc {

enum class Format { Iso2709, MarcXml };
QString formatName(Format format);  // "iso2709", "marcxml"
std::optional<Format> formatFromName(const QString& name);

struct ReadItem {
    int number = 0;       // 1-based, counting damaged records too
    qint64 offset = 0;    // byte where the record starts (ISO 2709) or its line (MARCXML)
    std::optional<Record> record;
    QString problem;      // why there is no record
    Charset charset = Charset::Utf8;  // what it was read in
    QByteArray raw;       // the ISO 2709 bytes as they came (empty for MARCXML)
    // What was mended in a record read all the same: bytes marked U+FFFD,
    // indicators or codes replaced, a frame read past a lying leader.
    QStringList warnings;
};

class RecordReader {
public:
    RecordReader(QIODevice& in, Format format, Scheme scheme, Charset requested = Charset::Auto);
    ~RecordReader();

    // The next record or damaged record; false at the end of the file.
    bool next(ReadItem& item);
    // Bytes consumed so far, for progress.
    qint64 position() const;
    // A fault that ends reading (a read error); empty otherwise.
    QString fatal() const { return m_fatal; }

private:
    bool nextIso(ReadItem& item);
    bool nextXml(ReadItem& item);
    // Makes at least `n` bytes available from m_pos; false at end of input.
    bool fill(qsizetype n);

    QIODevice& m_in;
    Format m_format;
    Scheme m_scheme;
    Charset m_requested;
    Codec m_codec;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0;  // bytes of the file before m_buffer[0]
    int m_number = 0;
    QString m_fatal;
    // MARCXML: the namespace declarations of the file's prolog, lines read.
    QByteArray m_namespaces;
    bool m_prologRead = false;
    qint64 m_lines = 0;
};

class RecordWriter {
public:
    RecordWriter(QIODevice& out, Format format, Scheme scheme);
    ~RecordWriter();  // finish()es
    void write(const Record& record);
    // Closes the MARCXML collection; later writes are refused.
    void finish();

private:
    QIODevice& m_out;
    Format m_format;
    Scheme m_scheme;
    Codec m_codec;
    bool m_started = false;
    bool m_finished = false;
};

// A record sent by a server or kept in the catalogue: ISO 2709 or MARCXML,
// told apart by its first byte.
std::optional<Record> decodeRecord(const QByteArray& bytes, Scheme scheme, Charset requested, QString* error,
                                   Charset* used = nullptr);

} // namespace marc
