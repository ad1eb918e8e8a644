#pragma once

#include <QString>

// "mynotes.md", the user's personal notes of a meeting, and "mynotes-synced.md", the notes as
// they stood when the AI note was last written from them (whether sync is on or not).
namespace PersonalNotes {

// Snapshot, then an atomic write. False, with a notice to the user, when the file was not
// written, also when the present file is not valid UTF-8 (its bytes are kept).
bool save(const QString &text, const QString &folder, const QString &meetingID);

struct Appended {
    QString text; // the new full text, whether or not it was written
    bool written = false;
    QString reason; // why not: the body of the notice the user was shown
};

// Appends after the trimmed notes and a horizontal rule and saves; says whether it wrote.
[[nodiscard]] Appended append(const QString &text, const QString &folder, const QString &meetingID);

// Whether the non-blank notes differ from the marker, both trimmed.
[[nodiscard]] bool changedSinceAINote(const QString &mine, const QString &folder);

// Writes the marker when it is missing and both texts hold something. Never fails.
void seedSyncedMarker(const QString &folder, const QString &aiNote, const QString &mine);

// The heading over what the user means to talk about, written into the notes in the interface
// language: the user's own words, which nothing looks for.
[[nodiscard]] QString intentHeading();

} // namespace PersonalNotes
