#pragma once

#include <QString>
#include <QStringList>

// How project names compare. A project is one project under every spelling that lower-cases
// alike: tombstones, identifiers and marks are keyed by that form. Lists and the sidebar
// compare "loosely": case-insensitive, accents significant, in the interface's collation.
namespace ProjectNames {

// Unicode default lower-case mapping of the whole text (no locale, no trimming), in NFC so
// that composed and decomposed spellings give one key.
[[nodiscard]] QString key(const QString &name);

// Case-insensitive comparison in the interface language's collation (it_IT or en_US):
// negative, zero or positive.
[[nodiscard]] int looseCompare(const QString &a, const QString &b);
[[nodiscard]] bool looseEquals(const QString &a, const QString &b);
[[nodiscard]] inline bool looseLess(const QString &a, const QString &b)
{
    return looseCompare(a, b) < 0;
}

// A stable ascending sort by looseCompare.
[[nodiscard]] QStringList looseSorted(QStringList names);

} // namespace ProjectNames
