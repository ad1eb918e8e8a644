/*
 * Rejects by exclusion: "a/b" and ".." fail, while "..." and ".name" pass.
 */
#include "Core/base/PathComponent.h"

namespace PathComponent {

bool isValid(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace PathComponent
