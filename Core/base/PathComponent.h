#pragma once

#include <QString>

// Names that arrive from outside (sync, imports, links, notifications) pass here
// before they become part of a path.
namespace PathComponent {

// One path component: not empty, no "/", no NUL, not "." or "..".
[[nodiscard]] bool isValid(const QString &name);

} // namespace PathComponent
