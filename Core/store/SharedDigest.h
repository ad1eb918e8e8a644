#pragma once

#include "Core/store/Meeting.h"

#include <QList>
#include <QString>

// The published notes of one project.
struct SharedGroup {
    QString project; // trimmed project name; empty for notes without one
    QList<Meeting> notes; // newest first

    friend bool operator==(const SharedGroup &, const SharedGroup &) = default;
};

// Arranges the meetings with a web copy by project for the list of published notes. Pure.
namespace SharedDigest {

// Named projects in collation order, then the notes without a project.
[[nodiscard]] QList<SharedGroup> groups(const QList<Meeting> &meetings);

} // namespace SharedDigest
