#pragma once

#include <QString>

#include <optional>

// A to-do line parsed as the store parses it and written back: what the moments probe compares
// with the line as it stands. None when the line is no to-do or its text is empty.
namespace RoundTrip {

[[nodiscard]] std::optional<QString> rebuild(const QString &line);

} // namespace RoundTrip
