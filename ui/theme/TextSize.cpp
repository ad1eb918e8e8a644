/*
 * Steps through the four text sizes and maps them to raw numbers and font factors. The arithmetic
 * relies on the enum running from 0 to 3 without gaps.
 */
#include "ui/theme/TextSize.h"

#include <algorithm>

std::optional<TextSize> textSizeFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<TextSize>(raw);
}

TextSize smaller(TextSize size)
{
    return size == TextSize::Small ? TextSize::Small : static_cast<TextSize>(static_cast<int>(size) - 1);
}

TextSize larger(TextSize size)
{
    // Capping at 2 before adding keeps XLarge in range: 3 becomes 2, then 3 again.
    return static_cast<TextSize>(std::min(static_cast<int>(size), 2) + 1);
}

double textSizeFactor(TextSize size)
{
    switch (size) {
    case TextSize::Small:
        return 0.9;
    case TextSize::Medium:
        return 1.0;
    case TextSize::Large:
        return 1.22;
    case TextSize::XLarge:
        return 1.5;
    }
    return 1.0;
}

const QList<TextSize> &allTextSizes()
{
    static const QList<TextSize> cases = {TextSize::Small, TextSize::Medium, TextSize::Large, TextSize::XLarge};
    return cases;
}
