#include "Core/files/SpotlightIndex.h"

#include "Core/base/FileIO.h"
#include "Core/base/FreeMemory.h"
#include "Core/base/TextKit.h"
#include "Core/files/SearchIndexBackend.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace SpotlightIndex {

namespace {

std::atomic<SearchIndexBackend *> s_backend{nullptr};

// Until the composition root hands in the desktop's index, items go nowhere.
class NoSearchIndex final : public SearchIndexBackend
{
public:
    void deleteDomain(const QString &, std::function<void(bool ok)> done) override
    {
        if (done)
            done(false);
    }
    void indexItems(const QList<SearchItem> &, std::function<void(bool ok)> done) override
    {
        if (done)
            done(false);
    }
};

constexpr int snippetLength = 300;

} // namespace

QString domain()
{
    return QStringLiteral("norvane.notes");
}

SearchIndexBackend &backend()
{
    if (SearchIndexBackend *set = s_backend.load(std::memory_order_acquire))
        return *set;
    static NoSearchIndex none;
    return none;
}

void setBackend(SearchIndexBackend *backend)
{
    s_backend.store(backend, std::memory_order_release);
}

QString snippet(const QString &folder)
{
    for (const char *name : {"notes.md", "mynotes.md", "transcript.txt"}) {
        const std::optional<QString> text = FileIO::textOrNone(folder + QLatin1Char('/') + QLatin1String(name));
        if (text && !TextKit::isBlank(*text))
            return TextKit::graphemePrefix(*text, snippetLength);
    }
    return {};
}

SearchItem searchableItem(const QString &id, const QString &title, const QString &folder)
{
    SearchItem item;
    item.uniqueIdentifier = id;
    item.domainIdentifier = domain();
    item.contentType = QStringLiteral("public.plain-text");
    item.title = title.isEmpty() ? QStringLiteral("Nota Norvane") : title;
    item.description = snippet(folder);
    return item;
}

void reindexAll(const QList<MeetingRef> &meetings)
{
    // The snippets read a file or three of every meeting: that runs on the thread pool, and
    // the replacement on the calling thread's next turn once they are read. A failed deletion
    // adds nothing; nothing is retried until the next launch.
    QObject *const home = QCoreApplication::instance();
    if (!home)
        return;
    const QPointer<QObject> guard(home);
    QThreadPool::globalInstance()->start([meetings, guard] {
        QList<SearchItem> items;
        items.reserve(meetings.size());
        for (const MeetingRef &meeting : meetings)
            items.append(searchableItem(meeting.id, meeting.title, meeting.folder));
        if (!guard)
            return;
        if (SearchIndexBackend &index = backend(); index.safeOnAnyThread()) {
            // A library's worth of items is no work for the main thread.
            index.deleteDomain(domain(), [&index, &items](bool ok) {
                if (ok)
                    index.indexItems(items, [](bool) {});
            });
            items = {};
            FreeMemory::giveBack();
            return;
        }
        QMetaObject::invokeMethod(
            guard.data(),
            [items = std::move(items)]() mutable {
                backend().deleteDomain(domain(), [items](bool ok) {
                    if (ok)
                        backend().indexItems(items, [](bool) {});
                });
                // The snippets were read among the note texts of a whole library: what the index
                // did not keep goes back to the system.
                items = {};
                FreeMemory::giveBackSoon();
            },
            Qt::QueuedConnection);
    });
}

void index(const QString &id, const QString &title, const QString &folder)
{
    backend().indexItems({searchableItem(id, title, folder)}, [](bool) {});
}

} // namespace SpotlightIndex
