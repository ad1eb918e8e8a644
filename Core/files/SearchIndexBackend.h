#pragma once

#include "Core/files/SearchItem.h"

#include <QList>

#include <functional>

// The desktop's search index as the meeting files see it. Completions may run later, on the
// thread that made the request.
class SearchIndexBackend
{
public:
    virtual ~SearchIndexBackend() = default;

    // Removes every item of the domain.
    virtual void deleteDomain(const QString &domain, std::function<void(bool ok)> done) = 0;
    // Adds the items, replacing those with the same identifier.
    virtual void indexItems(const QList<SearchItem> &items, std::function<void(bool ok)> done) = 0;
    // Whether both may be called from any thread, their completions running before they return;
    // otherwise they are called from the main thread only.
    [[nodiscard]] virtual bool safeOnAnyThread() const { return false; }
};
