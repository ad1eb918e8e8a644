#pragma once

#include <QString>

#include <chrono>
#include <optional>

// The text of a legacy Word document (.doc) through the "catdoc" program, when installed.
namespace LegacyDocText {

struct Options {
    QString program; // empty: "catdoc" looked up on PATH
    std::chrono::milliseconds timeout = std::chrono::seconds(15);
    qint64 maxOutputBytes = 16 * 1024 * 1024;
};

// The reader that would run: the given program or "catdoc" on PATH, when it can be executed.
[[nodiscard]] QString reader(const Options &options = {});

// None when no reader is installed, it fails, runs past the time-out or prints too much.
[[nodiscard]] std::optional<QString> extract(const QString &path, const Options &options = {});

} // namespace LegacyDocText
