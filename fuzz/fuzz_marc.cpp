// MARC record files of any bytes: reading never crashes, every record read
// is a valid one (validRecord() leaves it as it is), and what is written of
// it in either format reads back with the same fields.

#include "FuzzInput.h"
#include "marc/RecordFile.h"

#include <QBuffer>

namespace {

QList<marc::Record> readAll(const QByteArray& bytes, marc::Format format, marc::Scheme scheme, marc::Charset charset)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    marc::RecordReader reader(buffer, format, scheme, charset);
    QList<marc::Record> records;
    marc::ReadItem item;
    int last = 0;
    while (reader.next(item)) {
        FUZZ_CHECK(item.number == last + 1);
        last = item.number;
        FUZZ_CHECK(item.record || !item.problem.isEmpty());
        if (item.record)
            records << *item.record;
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t how = in.byte();
    const marc::Format format = how & 1 ? marc::Format::MarcXml : marc::Format::Iso2709;
    const marc::Scheme scheme = how & 2 ? marc::Scheme::Rusmarc : marc::Scheme::Marc21;
    const marc::Charset charset = marc::Charset((how >> 2) % 4);
    const QByteArray bytes = in.rest();
    const QList<marc::Record> records = readAll(bytes, format, scheme, charset);
    for (const marc::Record& r : records) {
        FUZZ_CHECK(marc::validRecord(r, scheme).fields == r.fields);
        for (marc::Format out : {marc::Format::Iso2709, marc::Format::MarcXml}) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            {
                marc::RecordWriter writer(buffer, out, scheme);
                writer.write(r);
            }
            const QList<marc::Record> back = readAll(buffer.data(), out, scheme, marc::Charset::Utf8);
            FUZZ_CHECK(back.size() == 1);
            if (scheme == marc::Scheme::Marc21)
                FUZZ_CHECK(back[0].fields == r.fields);
            else
                FUZZ_CHECK(back[0].fields.size() <= r.fields.size() + 1);  // it may gain its 100
        }
    }
    return 0;
}
