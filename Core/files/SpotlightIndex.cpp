#include "Core/files/SpotlightIndex.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/SearchIndexBackend.h"
#include "platform/search/SearchIndexLocal.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace SpotlightIndex {

namespace {

SearchIndexBackend *s_backend = nullptr;

constexpr int snippetLength = 300;

} // namespace

QString domain()
{
    return QStringLiteral("norvane.notes");
}

SearchIndexBackend &backend()
{
    return s_backend ? *s_backend : SearchIndexLocal::shared();
}

void setBackendForTests(SearchIndexBackend *backend)
{
    s_backend = backend;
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
    QList<SearchItem> items;
    items.reserve(meetings.size());
    for (const MeetingRef &meeting : meetings)
        items.append(searchableItem(meeting.id, meeting.title, meeting.folder));

    // Returns at once; the replacement runs on the main thread's next turn. A failed deletion
    // adds nothing; nothing is retried until the next launch.
    QTimer::singleShot(0, QCoreApplication::instance(), [items = std::move(items)] {
        backend().deleteDomain(domain(), [items](bool ok) {
            if (ok)
                backend().indexItems(items, [](bool) {});
        });
    });
}

void index(const QString &id, const QString &title, const QString &folder)
{
    backend().indexItems({searchableItem(id, title, folder)}, [](bool) {});
}

} // namespace SpotlightIndex
