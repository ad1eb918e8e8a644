/*
 * Turns raw colour values into colours and labels for QML.
 */
#include "ui/theme/FolderColors.h"

#include "ui/theme/FolderColor.h"

QStringList FolderColors::names()
{
    QStringList list;
    for (FolderColor c : allFolderColors())
        list.append(rawValue(c));
    return list;
}

QColor FolderColors::color(const QString &raw)
{
    const auto c = folderColorFromRaw(raw);
    // The :: reaches the free function; a bare name would find this member instead.
    return c ? ::color(*c) : QColor(Qt::transparent);
}

QString FolderColors::label(const QString &raw)
{
    const auto c = folderColorFromRaw(raw);
    return c ? ::label(*c) : QString();
}
