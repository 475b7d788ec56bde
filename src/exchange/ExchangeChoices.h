/*
 * Fills the combo boxes with readable labels and keeps the matching marc enum value as each item's
 * data, so chosen() can return the selection without depending on item order or wording.
 */
#pragma once
// The format, scheme and charset choices the exchange windows share.

#include "marc/RecordFile.h"

#include <QComboBox>

namespace exchange {

inline void fillFormats(QComboBox* box)
{
    box->addItem(QStringLiteral("ISO 2709 (*.mrc, *.iso)"), int(marc::Format::Iso2709));
    box->addItem(QStringLiteral("MARCXML (*.xml)"), int(marc::Format::MarcXml));
}

inline void fillSchemes(QComboBox* box)
{
    box->addItem(QStringLiteral("MARC 21"), int(marc::Scheme::Marc21));
    box->addItem(QStringLiteral("RUSMARC (UNIMARC)"), int(marc::Scheme::Rusmarc));
}

inline void fillCharsets(QComboBox* box)
{
    box->addItem(QStringLiteral("по записи"), int(marc::Charset::Auto));
    box->addItem(QStringLiteral("UTF-8"), int(marc::Charset::Utf8));
    box->addItem(QStringLiteral("MARC-8"), int(marc::Charset::Marc8));
    box->addItem(QStringLiteral("Windows-1251"), int(marc::Charset::Cp1251));
}

// T must be the enum the box was filled with, since only an int is stored. With nothing selected,
// toInt() yields 0 and the result is T(0).
template <typename T>
T chosen(const QComboBox* box)
{
    return T(box->currentData().toInt());
}

inline const char* kMarcFilter = "Записи MARC (*.mrc *.iso *.marc *.xml);;Все файлы (*)";

} // namespace exchange
