#pragma once

#include <QString>
#include <QStringList>

// Search text cut into words: letters, marks and digits of any script stay inside a piece
// (so "perché" is one word); every other character separates pieces. No piece is empty.
namespace TermSplit {

[[nodiscard]] QStringList pieces(const QString &text);

} // namespace TermSplit
