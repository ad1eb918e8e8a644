#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// The text of a PDF document, page after page, through Poppler. Runs inside the norvane-pdftext
// helper, under the limits the application sets for it; the application itself never loads Poppler.
namespace PdfText {

struct Limits {
    int stopAfterCharacters = 11'999; // no further page once the text is longer than this
    int maxPages = 5'000; // pages looked at, at most
    std::chrono::milliseconds timeBudget = std::chrono::seconds(20); // past it: no text
};

// Each page's text followed by a line feed. None when the document cannot be opened, is
// locked, or takes longer than the budget.
[[nodiscard]] std::optional<QString> extract(const QByteArray &data, const Limits &limits = {});

} // namespace PdfText
