#pragma once

#include <QList>

#include <optional>

// The text size of notes; the views that honour it scale their own fonts.
enum class TextSize { Small = 0, Medium = 1, Large = 2, XLarge = 3 };

[[nodiscard]] std::optional<TextSize> textSizeFromRaw(qint64 raw);
[[nodiscard]] TextSize smaller(TextSize size);
// One step up; xLarge stays.
[[nodiscard]] TextSize larger(TextSize size);
[[nodiscard]] const QList<TextSize> &allTextSizes();
// What note views multiply their base font sizes by: 0.9, 1.0, 1.22 or 1.5.
[[nodiscard]] double textSizeFactor(TextSize size);
