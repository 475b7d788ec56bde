#pragma once

// Every output of a prepared report, for callers that offer them all.
#include "reportkit/CsvExporter.h"
#include "reportkit/HtmlExporter.h"
#include "reportkit/PdfExporter.h"
#include "reportkit/ReportPrinter.h"
#include "reportkit/TextExporter.h"
