#pragma once

#include <QString>

#include <chrono>
#include <optional>

// The text of a PDF document through the norvane-pdftext helper, run as a child process with
// hard limits: a hostile document (a stream that inflates to gigabytes, a page that never ends)
// costs at most the time-out and the helper's own memory, and gives no text.
namespace PdfTextProcess {

inline constexpr auto helperName = "norvane-pdftext";

struct Options {
    QString program; // empty: the helper next to the running program, else on PATH
    int stopAfterCharacters = 11'999; // no further page once the text is longer than this
    std::chrono::milliseconds timeout = std::chrono::seconds(20); // wall clock, then the helper is killed
    qint64 maxAddressSpace = qint64(1) << 30; // RLIMIT_AS of the helper
    qint64 maxOutputBytes = 16 * 1024 * 1024;
};

// The helper that would run, when it can be executed; empty otherwise.
[[nodiscard]] QString helper(const Options &options = {});

// None when there is no helper, or it fails, crashes, runs past its limits or prints too much.
[[nodiscard]] std::optional<QString> extract(const QString &path, const Options &options = {});

} // namespace PdfTextProcess
