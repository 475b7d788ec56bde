#pragma once
// A binary blob as the kit's lists hold it: the server's id of its content,
// not the content. A list of books carries a photo per row; reading each
// as the row comes in is a request per row across the network, and
// nothing but the current book's card shows one. Field::value() and
// Dataset::value() give the content (read then, from the server); the
// id goes back unchanged when the row is written with its blob untouched,
// and two ids compare without either content being read. Internal to the
// kit: nothing outside it sees a BlobRef.

#include <QMetaType>
#include <QVariant>

namespace dbkit {

struct BlobRef {
    quint64 id = 0;          // the server's blob id (ISC_QUAD) as stored
    quint32 attachment = 0;  // the attachment that read it (fb::Attachment::serial)
    friend bool operator==(const BlobRef& a, const BlobRef& b) { return a.id == b.id && a.attachment == b.attachment; }
    friend bool operator!=(const BlobRef& a, const BlobRef& b) { return !(a == b); }
};

inline bool isBlobRef(const QVariant& v) { return v.metaType() == QMetaType::fromType<BlobRef>(); }

} // namespace dbkit
