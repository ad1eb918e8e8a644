/*
 * Maps each project colour to its stored text, its menu name and its drawn colour. The stored text
 * stays the same in every language, while the menu name follows the translation. Reading a stored
 * value back searches the list of cases through rawValue(), so the two directions cannot disagree.
 */
#include "ui/theme/FolderColor.h"

#include <QCoreApplication>
#include <QPainter>

// The order here is the order callers see, and folderColorFromRaw() finds only what is listed: a
// new case left out could be written but not read back.
const QList<FolderColor> &allFolderColors()
{
    static const QList<FolderColor> cases = {FolderColor::Blu,
        FolderColor::Rosso,
        FolderColor::Arancio,
        FolderColor::Giallo,
        FolderColor::Verde,
        FolderColor::Rosa,
        FolderColor::Viola,
        FolderColor::Grigio};
    return cases;
}

QString rawValue(FolderColor color)
{
    // The switch has no default, so a compiler can warn when a new case is not handled. A value
    // outside the enum gives an empty string.
    switch (color) {
    case FolderColor::Blu:
        return QStringLiteral("blu");
    case FolderColor::Rosso:
        return QStringLiteral("rosso");
    case FolderColor::Arancio:
        return QStringLiteral("arancio");
    case FolderColor::Giallo:
        return QStringLiteral("giallo");
    case FolderColor::Verde:
        return QStringLiteral("verde");
    case FolderColor::Rosa:
        return QStringLiteral("rosa");
    case FolderColor::Viola:
        return QStringLiteral("viola");
    case FolderColor::Grigio:
        return QStringLiteral("grigio");
    }
    return {};
}

std::optional<FolderColor> folderColorFromRaw(const QString &raw)
{
    for (FolderColor c : allFolderColors()) {
        if (rawValue(c) == raw)
            return c;
    }
    // Text that matches no case, the empty string included, gives no colour, and the caller
    // chooses what to do instead.
    return std::nullopt;
}

QString label(FolderColor color)
{
    switch (color) {
    case FolderColor::Blu:
        // The literals stand in each call so that Qt's translation tools can collect them.
        return QCoreApplication::translate("FolderColor", "Blu");
    case FolderColor::Rosso:
        return QCoreApplication::translate("FolderColor", "Rosso");
    case FolderColor::Arancio:
        return QCoreApplication::translate("FolderColor", "Arancio");
    case FolderColor::Giallo:
        return QCoreApplication::translate("FolderColor", "Giallo");
    case FolderColor::Verde:
        return QCoreApplication::translate("FolderColor", "Verde");
    case FolderColor::Rosa:
        return QCoreApplication::translate("FolderColor", "Rosa");
    case FolderColor::Viola:
        return QCoreApplication::translate("FolderColor", "Viola");
    case FolderColor::Grigio:
        return QCoreApplication::translate("FolderColor", "Grigio");
    }
    return {};
}

QColor color(FolderColor color)
{
    // Components run from 0 to 1. A value outside the enum ends in an invalid QColor.
    switch (color) {
    case FolderColor::Blu:
        return QColor::fromRgbF(0.26f, 0.52f, 0.96f);
    case FolderColor::Rosso:
        return QColor::fromRgbF(0.9f, 0.3f, 0.27f);
    case FolderColor::Arancio:
        return QColor::fromRgbF(0.95f, 0.56f, 0.19f);
    case FolderColor::Giallo:
        return QColor::fromRgbF(0.9f, 0.73f, 0.16f);
    case FolderColor::Verde:
        return QColor::fromRgbF(0.3f, 0.69f, 0.4f);
    case FolderColor::Rosa:
        return QColor::fromRgbF(0.92f, 0.42f, 0.62f);
    case FolderColor::Viola:
        return QColor::fromRgbF(0.58f, 0.44f, 0.86f);
    case FolderColor::Grigio:
        return QColor::fromRgbF(0.55f, 0.56f, 0.6f);
    }
    return {};
}

QImage swatch(FolderColor folderColor)
{
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the corners would show noise without this.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The default pen would draw a black outline around the oval.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(folderColor));
    // The one-pixel margin leaves the smoothed edge room inside the image.
    painter.drawEllipse(QRectF(1, 1, 10, 10));
    return image;
}
