#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Earlier versions of a meeting's note files, kept in the application-support folder
// before a file is overwritten. A safety net, not an edit log.
namespace NoteHistory {

enum class Reason {
    edit, // "modifica"
    ai, // "rigenerazione AI"
    sync, // "arrivata da un altro computer" (earlier builds: "arrivata da un altro Mac")
};

QString rawValue(Reason reason);
std::optional<Reason> reasonFromRaw(const QString &raw);
QString label(Reason reason);

struct Version {
    QString url;
    QDateTime date;
    Reason reason = Reason::edit;

    const QString &id() const { return url; }
    friend bool operator==(const Version &, const Version &) = default;
};

// Call right before overwriting the note file at url; never fails.
void snapshotBeforeWriting(const QString &url, const QString &meetingID, Reason reason, bool force);

// Newest first; empty when none or unreadable.
QList<Version> versions(const QString &meetingID, const QString &file);

size_t qHash(const Version &version, size_t seed = 0) noexcept;

} // namespace NoteHistory
