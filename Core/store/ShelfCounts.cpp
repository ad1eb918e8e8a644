/*
 * Keeps two folder counts current by combining slow listings on the thread pool with immediate
 * adjustments for moves. Each listing remembers the request number and move number it started
 * with, and its result is stored only if both still match when it returns. Stored values change in
 * one place, which calls back only on a real difference.
 */
#include "Core/store/ShelfCounts.h"

#include "Core/base/FileIO.h"
#include "Core/store/MeetingLibrary.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

ShelfCounts::ShelfCounts(QObject *context, std::function<void()> changed)
    : m_context(context)
    , m_changed(std::move(changed))
{
}

void ShelfCounts::recount(const std::optional<QString> &trashDir, const std::optional<QString> &notebookDir)
{
    // Without a root, a repeated count reuses the two paths given here.
    m_root.reset();
    ask(trashDir, notebookDir);
}

void ShelfCounts::ask(const std::optional<QString> &trashDir, const std::optional<QString> &notebookDir)
{
    m_trashDir = trashDir;
    m_notebookDir = notebookDir;
    // If request 1 returns after request 2 was made, 1 no longer equals `m_asked` and its result
    // is dropped.
    const quint64 asked = ++m_asked;
    const quint64 moves = m_moves;
    // The watcher goes with the context: a count that comes back to no store is dropped.
    auto *watcher = new QFutureWatcher<std::pair<int, int>>(m_context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, m_context, [this, watcher, asked, moves] {
        watcher->deleteLater();
        if (asked != m_asked)
            return; // a later count answers
        // A move made while the folders were listed may or may not be in the names read.
        if (moves != m_moves) {
            if (m_root) {
                const QString root = *m_root;
                recountIn(root);
            } else
                ask(m_trashDir, m_notebookDir);
            return;
        }
        const std::pair<int, int> counts = watcher->result();
        set(counts.first, counts.second);
    });
    // Set after connecting, so the finish signal cannot be missed. The job works on copies of the
    // paths and touches no member; an absent path counts as 0.
    watcher->setFuture(QtConcurrent::run([trashDir, notebookDir] {
        return std::pair{trashDir ? int(MeetingLibrary::meetingNames(*trashDir).size()) : 0,
            notebookDir ? int(MeetingLibrary::meetingNames(*notebookDir).size()) : 0};
    }));
}

void ShelfCounts::recountIn(const QString &root)
{
    const auto folder = [&root](QStringView name) -> std::optional<QString> {
        QString path = root + u'/' + name;
        if (!FileIO::isRealFolder(path))
            return std::nullopt;
        return path;
    };
    ask(folder(u"_Cestino"), folder(u"_Taccuino"));
    m_root = root;
}

void ShelfCounts::moved(int trashDelta, int notebookDelta)
{
    // Advances even if the totals stay the same, so a running listing is still repeated. Totals
    // stop at zero: 0 with a delta of -1 remains 0.
    ++m_moves;
    set(std::max(0, m_trash + trashDelta), std::max(0, m_notebook + notebookDelta));
}

void ShelfCounts::set(int trash, int notebook)
{
    if (trash == m_trash && notebook == m_notebook)
        return;
    m_trash = trash;
    m_notebook = notebook;
    if (m_changed)
        m_changed();
}
