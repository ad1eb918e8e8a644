/*
 * Works out how a person's avatar looks from the name alone, with free functions that keep no
 * state. The colour of the initials comes from the avatar colour it is given.
 */
#include "ui/actions/PersonAvatar.h"

#include "Core/base/TextKit.h"
#include "ui/theme/FolderColor.h"

#include <cmath>

QColor personAvatarColor(const QString &name)
{
    quint64 sum = 0;
    for (const char32_t scalar : TextKit::fold(name).toUcs4())
        sum += scalar;
    const QList<FolderColor> &colours = allFolderColors();
    // A folded text "al" sums to 97 + 108 = 205, and with eight colours 205 % 8 = 5 picks index 5.
    return color(colours.at(qsizetype(sum % quint64(colours.size()))));
}

QColor personInitialsColor(const QColor &avatar)
{
    const auto channel
        = [](float value) { return value <= 0.03928F ? value / 12.92F : std::pow((value + 0.055F) / 1.055F, 2.4F); };
    const float luminance
        = 0.2126F * channel(avatar.redF()) + 0.7152F * channel(avatar.greenF()) + 0.0722F * channel(avatar.blueF());
    // White, as the avatars are drawn, while it stands out from the avatar at 3 to 1 at least.
    const float onWhite = 1.05F / (luminance + 0.05F);
    // At a luminance of 0.30 the ratio is 1.05 / 0.35 = 3, so lighter avatars get the dark colour.
    return onWhite >= 3.0F ? QColor(Qt::white) : QColor(0x1d, 0x1d, 0x1f);
}

QString personInitials(const QString &name)
{
    const QStringList pieces = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < pieces.size() && i < 2; ++i)
        out += TextKit::graphemePrefix(pieces.at(i), 1);
    return out.toUpper();
}
