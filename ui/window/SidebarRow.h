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

    Kind kind = Kind::divider;
    QString key;
    // Sections: the case a tap selects, its title and symbol; meetings: their title.
    Selection::Kind section = Selection::Kind::home;
    QString title;
    QString symbol;
    // Sections and projects: the badge (0: none); more projects: how many are hidden.
    int count = 0;
    // Projects and their "vuota" rows: the name; meetings: the project they are listed under.
    QString project;
    QString colorName; // one of the eight raw colour values, or empty
    bool canMoveUp = false;
    bool canMoveDown = false;
    bool canSort = false;
    bool expanded = false; // projects; more projects: the whole list is shown
    // Meetings: what the row shows of one, not the whole meeting (a library's worth of rows).
    QString meetingID;
    QDateTime date;
    bool published = false; // it has a web copy
    QString snippet; // as the index gave it, marks included; empty outside search results
    // Root hint: no meeting at all (else every meeting sits in a project).
    bool libraryEmpty = false;

    friend bool operator==(const SidebarRow &, const SidebarRow &) = default;
};
