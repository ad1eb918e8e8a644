#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// The eight project colours; the meeting store keeps the raw value (the lower-case case name).
enum class FolderColor { Blu, Rosso, Arancio, Giallo, Verde, Rosa, Viola, Grigio };

[[nodiscard]] const QList<FolderColor> &allFolderColors();
[[nodiscard]] QString rawValue(FolderColor color);
// Exact match of the raw values; "Blu" gives none.
[[nodiscard]] std::optional<FolderColor> folderColorFromRaw(const QString &raw);
// The translated name shown in menus.
[[nodiscard]] QString label(FolderColor color);
[[nodiscard]] QColor color(FolderColor color);
// 12 x 12, the colour in the oval at (1, 1) of size 10 x 10, transparent elsewhere.
[[nodiscard]] QImage swatch(FolderColor color);
