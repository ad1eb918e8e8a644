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
    // An item as kept. A library's worth of titles and descriptions (300 characters each) is
    // read back rarely: a well-formed pair goes, in UTF-8, into a record of a block of records
    // that is compressed once full, and comes back unchanged. A pair that is not well-formed is
    // kept as it came.
    // The domain and content type, the same for a library's worth of items, are kept once in
    // m_labels and named by their place there.
    struct Kept {
        QString uniqueIdentifier;
        QString title; // only when not packed
        QString description; // only when not packed
        qint32 block = -1; // below zero: not packed; m_blocks.size(): the open block
        qint32 offset = 0;
        qint32 length = 0;
        qint32 domainIdentifier = 0;
        qint32 contentType = 0;
    };
    // Blocks of records: the full ones compressed, the last one open.
    struct Packing {
        QList<QByteArray> blocks;
        QByteArray open;
        void seal();
        void add(Kept &kept, const SearchItem &item);
        void addRecord(Kept &kept, QByteArrayView record);
    };
    // The blocks decompressed by a run of reads, the last one only.
    struct Reader {
        qint32 block = -1;
        QByteArray bytes;
    };
    [[nodiscard]] SearchItem itemOf(const Kept &kept, Reader &reader) const;
    [[nodiscard]] QByteArrayView record(const Kept &kept, Reader &reader) const;
    qint32 label(const QString &text);
    void take(Packing &&packing, QList<Kept> &kept);
    void forgetRecord(const Kept &kept);
    void repackIfWasteful();

    mutable QMutex m_mutex;
    QStringList m_labels;
    QList<Kept> m_items;
    // Where each identifier stands in m_items: a library's worth of items is added in one go.
    QHash<QString, qsizetype> m_positions;
    Packing m_packed;
    qint64 m_liveBytes = 0; // the records still named by an item
    qint64 m_deadBytes = 0; // the records of items replaced or deleted
};
