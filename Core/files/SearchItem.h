#pragma once

#include <QString>

// One item of the desktop's search index.
struct SearchItem {
    QString uniqueIdentifier; // the meeting id
    QString domainIdentifier; // "norvane.notes"
    QString contentType; // "public.plain-text"
    QString title;
    QString description;

    bool operator==(const SearchItem &) const = default;
};
