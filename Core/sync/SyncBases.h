#pragma once

#include "Core/sync/records/ProjectBase.h"
#include "Core/sync/records/SyncRecord.h"

#include <QString>
#include <QStringList>

#include <optional>

// The merge bases that belong to no meeting, under "shadow/_meta": each project's ProjectBase
// ("prj-<id>"), each person's name variants (the record name), the project order ("order") and
// the settings snapshot ("settings"). Each is the record's own value, never a merged result.
namespace SyncBases {

// None for no base, an empty one or one that does not decode.
[[nodiscard]] std::optional<ProjectBase> projectBase(const QString &projectID);
// The record's name, colour, terms and synthesis signature become the project's base.
void rememberProjectBase(const SyncRecord &record);

[[nodiscard]] std::optional<QStringList> personBase(const QString &recordName);
// The record's "aliases" text, byte for byte, when it is a text.
void rememberPersonBase(const SyncRecord &record);

// The project order last agreed; empty when there is none or it does not parse.
[[nodiscard]] QStringList orderBase();
// The manifest's order as it stands becomes the base (after a batch applied a whole order).
void rememberOrderBase();
// This order becomes the base (the one the confirmed records carried).
void rememberOrderBase(const QStringList &order);

// The snapshot a settings record carries: its "profile", "theme" and "prefs" texts (each empty
// when absent or not a text) joined by the snapshot separator.
[[nodiscard]] QString settingsSnapshot(const SyncRecord &record);

// Helpers of the stored forms: a JSON array of texts; a synthesis object with "sig" and "text".
[[nodiscard]] std::optional<QStringList> parseTerms(const QString &text);
[[nodiscard]] QString termsJson(const QStringList &terms);
struct Synthesis {
    QString sig;
    QString text;
};
[[nodiscard]] std::optional<Synthesis> parseSynthesis(const QString &text);

} // namespace SyncBases
