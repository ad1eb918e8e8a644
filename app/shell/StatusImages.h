#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The status item's pictures, drawn afresh on every refresh: a glyph, optionally followed by a text
// such as the recording clock. Sizes are logical pixels; the images carry `devicePixelRatio` so
// they stay sharp on dense panels. `ink` is the colour the panel draws its own symbols in.
namespace StatusImages {

// "m:ss" below an hour, "h:mm:ss" from then on; truncated, never below zero.
[[nodiscard]] QString clock(double seconds);

[[nodiscard]] QImage markImage(const QColor &ink, qreal devicePixelRatio = 2);
[[nodiscard]] QImage pauseImage(qreal size, const QColor &ink, qreal devicePixelRatio = 2);
[[nodiscard]] QImage dotImage(qreal diameter, const QColor &ink, qreal devicePixelRatio = 2);
[[nodiscard]] QImage brandTemplateImage(const QColor &ink, qreal devicePixelRatio = 2);
// The glyph at the left, vertically centred, then the text four pixels after it.
[[nodiscard]] QImage composeStatusImage(const QImage &leading, const QString &text, const QColor &ink);

} // namespace StatusImages
