#pragma once

#include "Core/files/SearchIndexBackend.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

// The desktop's search index on Linux: the items are kept here, in the process, for the
// desktop's search provider to answer from. Safe on any thread; completions run at once.
class SearchIndexLocal : public SearchIndexBackend
{
public:
    static SearchIndexLocal &shared();

    void deleteDomain(const QString &domain, std::function<void(bool ok)> done) override;
    void indexItems(const QList<SearchItem> &items, std::function<void(bool ok)> done) override;
    [[nodiscard]] bool safeOnAnyThread() const override { return true; }

    [[nodiscard]] QList<SearchItem> items() const; // in the order they were first added
    [[nodiscard]] std::optional<SearchItem> item(const QString &uniqueIdentifier) const;

private:
    // An item as kept: a library's worth of descriptions (300 characters each) takes half the
    // memory in UTF-8, into which a well-formed text goes and comes back unchanged.
    // The domain and content type, the same for a library's worth of items, are kept once in
    // m_labels and named by their place there.
    struct Kept {
        QString uniqueIdentifier;
        QString title;
        QByteArray utf8; // the description, when it is well-formed
        QString description; // otherwise
        qsizetype domainIdentifier = 0;
        qsizetype contentType = 0;

        static Kept of(const SearchItem &item);
    };
    [[nodiscard]] SearchItem itemOf(const Kept &kept) const;
    qsizetype label(const QString &text);

    mutable QMutex m_mutex;
    QStringList m_labels;
    QList<Kept> m_items;
    // Where each identifier stands in m_items: a library's worth of items is added in one go.
    QHash<QString, qsizetype> m_positions;
};
