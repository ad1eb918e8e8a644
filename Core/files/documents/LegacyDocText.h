#pragma once

#include <QString>

#include <chrono>
#include <optional>

// The text of a legacy Word document (.doc) through the "catdoc" program, when installed. The
// reader runs under the same hard limits as the PDF helper: a crafted file costs at most its
// time-out and address space, and gives no text.
namespace LegacyDocText {

struct Options {
    QString program; // empty: "catdoc" looked up on PATH
    std::chrono::milliseconds timeout = std::chrono::seconds(15); // wall clock, and processor time
    qint64 maxAddressSpace = qint64(1) << 30; // RLIMIT_AS of the reader
    qint64 maxOutputBytes = 16 * 1024 * 1024;
};

// The reader that would run: the given program or "catdoc" on PATH, when it can be executed.
[[nodiscard]] QString reader(const Options &options = {});

// None when no reader is installed, it fails, crashes, runs past its limits or prints too much.
[[nodiscard]] std::optional<QString> extract(const QString &path, const Options &options = {});

} // namespace LegacyDocText
