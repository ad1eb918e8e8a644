#include "platform/search/SearchIndexLocal.h"

#include <QMutexLocker>

SearchIndexLocal::Kept SearchIndexLocal::Kept::of(const SearchItem &item)
{
    Kept kept{item.uniqueIdentifier, item.title, {}, {}};
    if (QStringView(item.description).isValidUtf16()) {
        // The conversion leaves room for three bytes a character: the kept copy has none spare.
        const QByteArray utf8 = item.description.toUtf8();
        kept.utf8 = QByteArray(utf8.constData(), utf8.size());
    } else
        kept.description = item.description;
    return kept;
}

SearchItem SearchIndexLocal::itemOf(const Kept &kept) const
{
    return SearchItem{kept.uniqueIdentifier,
        m_labels.at(kept.domainIdentifier),
        m_labels.at(kept.contentType),
        kept.title,
        kept.description.isNull() ? QString::fromUtf8(kept.utf8) : kept.description};
}

qsizetype SearchIndexLocal::label(const QString &text)
{
    const qsizetype at = m_labels.indexOf(text);
    if (at >= 0)
        return at;
    m_labels.append(text);
    return m_labels.size() - 1;
}

SearchIndexLocal &SearchIndexLocal::shared()
{
    static SearchIndexLocal index;
    return index;
}

void SearchIndexLocal::deleteDomain(const QString &domain, std::function<void(bool ok)> done)
{
    {
        QMutexLocker lock(&m_mutex);
        const qsizetype named = m_labels.indexOf(domain);
        if (named >= 0 && m_items.removeIf([&](const Kept &item) { return item.domainIdentifier == named; }) > 0) {
            m_positions.clear();
            m_positions.reserve(m_items.size());
            for (qsizetype i = 0; i < m_items.size(); ++i)
                m_positions.insert(m_items.at(i).uniqueIdentifier, i);
        }
    }
    if (done)
        done(true);
}

void SearchIndexLocal::indexItems(const QList<SearchItem> &items, std::function<void(bool ok)> done)
{
    {
        // Made before the lock: a library's worth of descriptions takes a while to convert.
        QList<Kept> kept;
        kept.reserve(items.size());
        for (const SearchItem &item : items)
            kept.append(Kept::of(item));
        QMutexLocker lock(&m_mutex);
        // An item at a time grows as usual; a reserve per call would copy the list each time.
        if (items.size() > 1) {
            m_items.reserve(m_items.size() + items.size());
            m_positions.reserve(m_items.size() + items.size());
        }
        for (qsizetype k = 0; k < kept.size(); ++k) {
            Kept &item = kept[k];
            item.domainIdentifier = label(items.at(k).domainIdentifier);
            item.contentType = label(items.at(k).contentType);
            const auto found = m_positions.constFind(item.uniqueIdentifier);
            if (found != m_positions.cend()) {
                m_items[found.value()] = std::move(item);
            } else {
                m_positions.insert(item.uniqueIdentifier, m_items.size());
                m_items.append(std::move(item));
            }
        }
    }
    if (done)
        done(true);
}

QList<SearchItem> SearchIndexLocal::items() const
{
    QMutexLocker lock(&m_mutex);
    QList<SearchItem> items;
    items.reserve(m_items.size());
    for (const Kept &kept : m_items)
        items.append(itemOf(kept));
    return items;
}

std::optional<SearchItem> SearchIndexLocal::item(const QString &uniqueIdentifier) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_positions.constFind(uniqueIdentifier);
    if (found == m_positions.cend())
        return std::nullopt;
    return itemOf(m_items.at(found.value()));
}
