#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Synthetic meeting folders for tests and benchmarks: "meta.json", a "notes.md" with
// actions and decisions, and "mynotes.md", the way a library of real meetings looks.
namespace MeetingFixtures {

struct Options {
    QDateTime newest = QDateTime(QDate(2025, 6, 30), QTime(17, 0));
    int minutesApart = 97;
    int untitledEvery = 10; // every n-th meeting has no stored title (its title comes from notes.md)
    int projectEvery = 3; // every n-th meeting belongs to a project
    int projects = 12;
    int publishedEvery = 0; // every n-th meeting has a web copy; 0: none
    int ownerPeople = 0; // the first action's owner cycles through this many people; 0: always "Marco"
    int notesBytes = 0; // "notes.md" grows a discussion section to about this many bytes; 0: none
};

// Words of the generated discussions, most common first (queries in benchmarks draw on them).
const QStringList &discussionWords();

// Creates `count` meeting folders under `root`, newest first; returns their names.
QStringList generate(const QString &root, int count, const Options &options = {});

} // namespace MeetingFixtures
