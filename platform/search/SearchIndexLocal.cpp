#include "platform/search/SearchIndexLocal.h"

#include <QMutexLocker>

#include <algorithm>

SearchIndexLocal &SearchIndexLocal::shared()
{
    static SearchIndexLocal index;
    return index;
}

void SearchIndexLocal::deleteDomain(const QString &domain, std::function<void(bool ok)> done)
{
    {
        QMutexLocker lock(&m_mutex);
        m_items.removeIf([&](const SearchItem &item) { return item.domainIdentifier == domain; });
    }
    if (done)
        done(true);
}

void SearchIndexLocal::indexItems(const QList<SearchItem> &items, std::function<void(bool ok)> done)
{
    {
        QMutexLocker lock(&m_mutex);
        for (const SearchItem &item : items) {
            const auto existing = std::find_if(m_items.begin(), m_items.end(), [&](const SearchItem &kept) {
                return kept.uniqueIdentifier == item.uniqueIdentifier;
            });
            if (existing != m_items.end())
                *existing = item;
            else
                m_items.append(item);
        }
    }
    if (done)
        done(true);
}

QList<SearchItem> SearchIndexLocal::items() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

std::optional<SearchItem> SearchIndexLocal::item(const QString &uniqueIdentifier) const
{
    QMutexLocker lock(&m_mutex);
    for (const SearchItem &item : m_items) {
        if (item.uniqueIdentifier == uniqueIdentifier)
            return item;
    }
    return std::nullopt;
}
