#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The knowledge files of the projects at the storage root, keyed by the exact project name:
// "_dictionary.json" (name to its terms) and "_synthesis.json" (name to its synthesis and the
// signature of the material it was written from). Both are written whole and atomically.
namespace ProjectFiles {

struct ProjectSynthesis {
    QString sig;
    QString text;

    friend bool operator==(const ProjectSynthesis &, const ProjectSynthesis &) = default;
};

using Dictionary = QMap<QString, QStringList>;
using Syntheses = QMap<QString, ProjectSynthesis>;

[[nodiscard]] QString dictionaryPath();
[[nodiscard]] QString synthesisPath();

// Missing or undecodable files read as empty. The writers below start from a missing file as
// empty but leave a file that is present and undecodable as it is (one log line), so a damaged
// or half-synced copy never loses the other projects' entries.
[[nodiscard]] Dictionary readDictionary();
[[nodiscard]] Syntheses readSyntheses();
[[nodiscard]] bool writeDictionary(const Dictionary &dictionary);
[[nodiscard]] bool writeSyntheses(const Syntheses &syntheses);
// What a writer of the whole file may start from: a missing file is empty; none (one log line)
// for a file that is present but cannot be read or decoded, which must not be written over.
[[nodiscard]] std::optional<Dictionary> dictionaryForWriting();
[[nodiscard]] std::optional<Syntheses> synthesesForWriting();

// Terms as the user edited them, cleaned: trimmed, 2 to 40 characters, no two alike when
// folded, at most 60.
[[nodiscard]] QStringList cleanTerms(const QStringList &terms);

// Stores the cleaned terms, or removes the project's key when none remain; false when the file
// is damaged or could not be written.
[[nodiscard]] bool saveDictionary(const QString &project, const QStringList &terms);
void saveSynthesis(const QString &project, const QString &text, const QString &sig);

// A renamed project takes its entries along: its terms are merged behind the new name's
// existing ones, and its synthesis replaces the new name's. A file without an entry for the
// old name is not written.
void moveProjectFiles(const QString &from, const QString &to);

// Once per installation ("synthesisSyncedOnce"): the syntheses that older versions kept in
// the user defaults under "proj.syn." + project name join "_synthesis.json", where the
// file's own entry wins. The old keys stay.
void migrateSynthesisToFileIfNeeded();

} // namespace ProjectFiles
