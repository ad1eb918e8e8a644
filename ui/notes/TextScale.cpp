#include "ui/notes/TextScale.h"

#include "ui/theme/TextSize.h"

qreal TextScale::factor(int textSize)
{
    switch (textSizeFromRaw(textSize).value_or(TextSize::Medium)) {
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
