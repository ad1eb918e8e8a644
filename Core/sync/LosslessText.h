#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Names kept by the sync as bytes (its store, its state file) without losing any: UTF-8, with a
// lone UTF-16 surrogate, which UTF-8 has no form for, written as the three bytes its code point
// would take ("generalised UTF-8"). A text without one is plain UTF-8, so what older builds
// wrote reads as it was; UTF-8 made of such bytes never comes from anywhere else.
namespace LosslessText {

// The position of the first lone surrogate at `from` or after it; -1 for none.
[[nodiscard]] qsizetype nextLoneSurrogate(QStringView text, qsizetype from = 0);
[[nodiscard]] bool hasLoneSurrogate(QStringView text);
[[nodiscard]] QByteArray toBytes(QStringView text);
[[nodiscard]] QString fromBytes(const char *bytes, qsizetype size);

} // namespace LosslessText
