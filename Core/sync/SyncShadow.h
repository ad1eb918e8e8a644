#pragma once

#include "Core/sync/SyncStore.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// The merge bases: for every synchronised text, the text as it was last exchanged with the
// server, by owner and slot. The owner is a meeting id or "_meta" (projects, people, the project
// order, the settings). They live in the sync store (SyncStore); what a batch writes becomes
// durable together. Nothing fails: a base never written reads as the empty text, and an owner or
// slot that is not one safe name is neither read nor written.
namespace SyncShadow {

inline const QString metaOwner = QStringLiteral("_meta");

[[nodiscard]] QString base(const QString &meeting, const QString &file);
// A failed write leaves the old base.
void record(const QString &text, const QString &meeting, const QString &file);
// The bases a confirmed meeting record leaves, at once.
void recordMeeting(const QString &meeting, const SyncStore::MeetingBases &bases);
void forget(const QString &meeting, const QString &file);
void forget(const QString &meeting);
void forgetAll();
// Forgets every owner that is not kept.
void prune(const QSet<QString> &keeping);

// The bases of a meeting that a save names the digests of, so that a computer that took a newer
// version finds the texts the save was built on: the two notes and the metadata, in this order.
[[nodiscard]] const QStringList &builtOnSlots();
// A text's digest for that: 8 bytes of the SHA-256 of its code units, so nothing is lost.
[[nodiscard]] QByteArray digest(const QString &text);
// The meeting's bases of those slots, in their order, read at once.
[[nodiscard]] QStringList builtOnTexts(const QString &meeting);
// Their digests, joined; any thread.
[[nodiscard]] QByteArray digests(const QStringList &texts);

} // namespace SyncShadow
