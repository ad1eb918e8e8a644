#include "platform/search/SearchIndexLocal.h"

#include <QMutexLocker>
#include <QtEndian>

namespace {

// Large enough for the compression to find the repeats of a language, small enough that a
// read of one item decompresses little.
constexpr qsizetype kBlockBytes = 32 * 1024;
// Below this the records of items replaced stay where they are.
constexpr qint64 kWasteBytes = 64 * 1024;
constexpr qsizetype kLengthBytes = sizeof(quint32);

} // namespace

void SearchIndexLocal::Packing::seal()
{
    if (open.isEmpty())
        return;
    // The compression leaves room for the worst case: the kept copy has none spare.
    const QByteArray compressed = qCompress(open, 1);
    blocks.append(QByteArray(compressed.constData(), compressed.size()));
    open = QByteArray();
}

void SearchIndexLocal::Packing::add(Kept &kept, const SearchItem &item)
{
    if (!QStringView(item.title).isValidUtf16() || !QStringView(item.description).isValidUtf16()) {
        kept.title = item.title;
        kept.description = item.description;
        kept.block = -1;
        return;
    }
    // A record: the title's length in bytes, the title, then the description, all in UTF-8.
    const QByteArray title = item.title.toUtf8();
    const QByteArray description = item.description.toUtf8();
    QByteArray record(kLengthBytes, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(title.size()), record.data());
    record += title;
    record += description;
    addRecord(kept, record);
}

void SearchIndexLocal::Packing::addRecord(Kept &kept, QByteArrayView record)
{
    if (open.isEmpty())
        open.reserve(kBlockBytes + record.size());
    kept.block = qint32(blocks.size());
    kept.offset = qint32(open.size());
    kept.length = qint32(record.size());
    open.append(record);
    if (open.size() >= kBlockBytes)
        seal();
}

QByteArrayView SearchIndexLocal::record(const Kept &kept, Reader &reader) const
{
    if (kept.block == m_packed.blocks.size())
        return QByteArrayView(m_packed.open).sliced(kept.offset, kept.length);
    if (reader.block != kept.block) {
        reader.bytes = qUncompress(m_packed.blocks.at(kept.block));
        reader.block = kept.block;
    }
    return QByteArrayView(reader.bytes).sliced(kept.offset, kept.length);
}

SearchItem SearchIndexLocal::itemOf(const Kept &kept, Reader &reader) const
{
    SearchItem item{kept.uniqueIdentifier,
        m_labels.at(kept.domainIdentifier),
        m_labels.at(kept.contentType),
        kept.title,
        kept.description};
    if (kept.block >= 0) {
        const QByteArrayView bytes = record(kept, reader);
        const qsizetype title = qFromLittleEndian<quint32>(bytes.data());
        item.title = QString::fromUtf8(bytes.sliced(kLengthBytes, title));
        item.description = QString::fromUtf8(bytes.sliced(kLengthBytes + title));
    }
    return item;
}

qint32 SearchIndexLocal::label(const QString &text)
{
    const qsizetype at = m_labels.indexOf(text);
    if (at >= 0)
        return qint32(at);
    m_labels.append(text);
    return qint32(m_labels.size() - 1);
}

void SearchIndexLocal::forgetRecord(const Kept &kept)
{
    if (kept.block < 0)
        return;
    m_liveBytes -= kept.length;
    m_deadBytes += kept.length;
}

// Once more of the records belong to items replaced or deleted than to those kept, the kept
// ones are written again, in the order of the items.
void SearchIndexLocal::repackIfWasteful()
{
    if (m_liveBytes == 0) {
        m_packed = Packing();
        m_deadBytes = 0;
        return;
    }
    if (m_deadBytes <= kWasteBytes || m_deadBytes <= m_liveBytes)
        return;
    Packing fresh;
    Reader reader;
    for (Kept &kept : m_items) {
        if (kept.block >= 0)
            fresh.addRecord(kept, record(kept, reader));
    }
    m_packed = std::move(fresh);
    m_deadBytes = 0;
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
        if (named >= 0 && m_items.removeIf([&](const Kept &item) {
                if (item.domainIdentifier != named)
                    return false;
                forgetRecord(item);
                return true;
            }) > 0) {
            m_positions.clear();
            m_positions.reserve(m_items.size());
            for (qsizetype i = 0; i < m_items.size(); ++i)
                m_positions.insert(m_items.at(i).uniqueIdentifier, i);
            repackIfWasteful();
        }
    }
    if (done)
        done(true);
}

void SearchIndexLocal::indexItems(const QList<SearchItem> &items, std::function<void(bool ok)> done)
{
    {
        // A library's worth of records is made and compressed before the lock.
        const bool many = items.size() > 1;
        QList<Kept> kept(items.size());
        Packing packing;
        for (qsizetype k = 0; k < items.size(); ++k) {
            kept[k].uniqueIdentifier = items.at(k).uniqueIdentifier;
            if (many)
                packing.add(kept[k], items.at(k));
        }
        packing.seal();
        QMutexLocker lock(&m_mutex);
        if (many) {
            // Their blocks follow the ones kept, the open one sealed first.
            m_packed.seal();
            const qint32 first = qint32(m_packed.blocks.size());
            for (Kept &item : kept) {
                if (item.block >= 0)
                    item.block += first;
            }
            m_packed.blocks.append(std::move(packing.blocks));
        } else if (!items.isEmpty()) {
            m_packed.add(kept[0], items.at(0));
        }
        // An item at a time grows as usual; a reserve per call would copy the list each time.
        if (many) {
            m_items.reserve(m_items.size() + items.size());
            m_positions.reserve(m_items.size() + items.size());
        }
        for (qsizetype k = 0; k < kept.size(); ++k) {
            Kept &item = kept[k];
            item.domainIdentifier = label(items.at(k).domainIdentifier);
            item.contentType = label(items.at(k).contentType);
            if (item.block >= 0)
                m_liveBytes += item.length;
            const auto found = m_positions.constFind(item.uniqueIdentifier);
            if (found != m_positions.cend()) {
                forgetRecord(m_items.at(found.value()));
                m_items[found.value()] = std::move(item);
            } else {
                m_positions.insert(item.uniqueIdentifier, m_items.size());
                m_items.append(std::move(item));
            }
        }
        repackIfWasteful();
    }
    if (done)
        done(true);
}

QList<SearchItem> SearchIndexLocal::items() const
{
    QMutexLocker lock(&m_mutex);
    QList<SearchItem> items;
    items.reserve(m_items.size());
    Reader reader;
    for (const Kept &kept : m_items)
        items.append(itemOf(kept, reader));
    return items;
}

std::optional<SearchItem> SearchIndexLocal::item(const QString &uniqueIdentifier) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_positions.constFind(uniqueIdentifier);
    if (found == m_positions.cend())
        return std::nullopt;
    Reader reader;
    return itemOf(m_items.at(found.value()), reader);
}
