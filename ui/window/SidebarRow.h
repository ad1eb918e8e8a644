#pragma once

#include "ui/window/Selection.h"

#include <QDateTime>
#include <QString>

// One row of the sidebar's flattened list. Its key stays the same while the row shows the same
// thing (a section by its case, a project by its name, a meeting by its id), so a reload moves
// and updates rows instead of rebuilding them. The fields are what the row shows from the
// store; the window's passing state (selection, hover, drag) is read when the view asks.
struct SidebarRow {
    enum class Kind {
        section,
        divider,
        project,
        meeting,
        emptyProject, // "vuota" under an expanded project without meetings
        moreProjects,
        rootHeader, // "Registrazioni"
        rootHint,
        resultsHeader, // "Risultati"
        noResults,
    };

    // The small fields side by side: a large library's list holds a row per meeting.
    Kind kind = Kind::divider;
    // Sections: the case a tap selects, its title and symbol; meetings: their title.
    Selection::Kind section = Selection::Kind::home;
    // Sections and projects: the badge (0: none); more projects: how many are hidden.
    int count = 0;
    bool canMoveUp = false;
    bool canMoveDown = false;
    bool canSort = false;
    bool expanded = false; // projects; more projects: the whole list is shown
    bool published = false; // meetings: it has a web copy
    // Root hint: no meeting at all (else every meeting sits in a project).
    bool libraryEmpty = false;

    QString key;
    QString title;
    QString symbol;
    // Projects and their "vuota" rows: the name; meetings: the project they are listed under.
    QString project;
    QString colorName; // one of the eight raw colour values, or empty
    // Meetings: what the row shows of one, not the whole meeting (a library's worth of rows).
    QString meetingID;
    QDateTime date;
    QString snippet; // as the index gave it, marks included; empty outside search results

    friend bool operator==(const SidebarRow &, const SidebarRow &) = default;
};

static_assert(sizeof(SidebarRow) <= 200, "a row per meeting: keep the small fields together");
