#include "Core/files/NoteHistory.h"

namespace NoteHistory {

QString rawValue(Reason reason)
{
    switch (reason) {
    case Reason::edit:
        return QStringLiteral("modifica");
    case Reason::ai:
        return QStringLiteral("rigenerazione AI");
    case Reason::sync:
        return QStringLiteral("arrivata da un altro Mac");
    }
    return {};
}

std::optional<Reason> reasonFromRaw(const QString &raw)
{
    for (Reason r : {Reason::edit, Reason::ai, Reason::sync}) {
        if (rawValue(r) == raw)
            return r;
    }
    return std::nullopt;
}

QString label(Reason)
{
    return {};
}

void snapshotBeforeWriting(const QString &, const QString &, Reason, bool) { }

QList<Version> versions(const QString &, const QString &)
{
    return {};
}

} // namespace NoteHistory
