#pragma once
// What a window's "Печать" put into the preview: the preview is modal, so
// the capture answers it from the event loop, keeps the prepared report and
// closes the preview.

#include "reportkit/CsvExporter.h"
#include "reportkit/PdfExporter.h"
#include "reportkit/PreviewWindow.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <optional>

struct PreviewCapture {
    // Runs `print` (which opens the preview and returns when it is closed).
    template <typename Print>
    static std::optional<reportkit::PreparedReport> run(Print print)
    {
        std::optional<reportkit::PreparedReport> shown;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* w = qobject_cast<reportkit::PreviewWindow*>(QApplication::activeModalWidget());
            if (!w)
                return;
            timer.stop();
            shown = w->report();
            w->close();
        });
        timer.start();
        print();
        return shown;
    }

    // The lines of the report as comma-separated text: header, then a line per row.
    static QStringList csvLines(const reportkit::PreparedReport& report)
    {
        QStringList lines = reportkit::CsvExporter::toCsv(report).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines;
    }

    // The PDF's text, through pdftotext (poppler-utils).
    static QString pdfText(const reportkit::PreparedReport& report, const QString& path)
    {
        if (!reportkit::PdfExporter::write(report, path))
            return {};
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};
