#pragma once

class QPrinter;

namespace reportkit {

class PreparedReport;

// Sends the pages to a printer set up by the caller (or its print dialog):
// its page range and copies are honoured. The report paints its own margins,
// so the printer is put in full-page mode.
class ReportPrinter {
public:
    static bool print(const PreparedReport& report, QPrinter& printer);
};

} // namespace reportkit
