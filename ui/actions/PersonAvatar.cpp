#include "ui/actions/PersonAvatar.h"

#include "Core/base/TextKit.h"
#include "ui/theme/FolderColor.h"

QColor personAvatarColor(const QString &name)
{
    quint64 sum = 0;
    for (const char32_t scalar : TextKit::fold(name).toUcs4())
        sum += scalar;
    const QList<FolderColor> &colours = allFolderColors();
    return color(colours.at(qsizetype(sum % quint64(colours.size()))));
}
