#pragma once

#include <QSet>
#include <QString>

// The merge bases: for every synchronised text, the text as it was last exchanged with the
// server, at "shadow/<owner>/<slot>" in the application-support folder. The owner is a meeting
// id or "_meta" (projects, people, the project order, the settings). No header, no final line
// break: the file is the text. Nothing is kept in memory, nothing fails: a base never written,
// unreadable or not UTF-8 reads as the empty text, and an owner or slot that is not one safe
// name is neither read nor written.
namespace SyncShadow {

inline const QString metaOwner = QStringLiteral("_meta");

[[nodiscard]] QString base(const QString &meeting, const QString &file);
// Atomic: a failed write leaves the old base.
void record(const QString &text, const QString &meeting, const QString &file);
void forget(const QString &meeting, const QString &file);
void forget(const QString &meeting);
void forgetAll();
// Removes every entry of "shadow" (files and hidden ones included) whose name is not kept.
void prune(const QSet<QString> &keeping);

// "shadow" in the application-support folder.
[[nodiscard]] QString directory();

} // namespace SyncShadow
