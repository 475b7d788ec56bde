#pragma once
// SRU 1.2 over the catalogue: explain, and searchRetrieve with CQL (see
// Cql.h) returning MARCXML (MARC 21), RUSMARC in MARCXML, or Dublin Core.
// A refused request answers with its diagnostic in the SRU response; a
// query that is at fault gets HTTP 400 as well.

#include "web/Catalogue.h"
#include "web/Site.h"

namespace web {

inline constexpr int kSruDefaultRecords = 10;
inline constexpr int kSruMaxRecords = 50;

Response sru(Catalogue& catalogue, const QList<std::pair<QString, QString>>& params, const QString& host);

} // namespace web
