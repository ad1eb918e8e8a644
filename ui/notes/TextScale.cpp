/*
 * Turns a raw text size number into a font factor.
 */
#include "ui/notes/TextScale.h"

#include "ui/theme/TextSize.h"

qreal TextScale::factor(int textSize)
{
    return textSizeFactor(textSizeFromRaw(textSize).value_or(TextSize::Medium));
}
