#pragma once

#include <QList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <iterator>
#include <numeric>
#include <type_traits>
#include <vector>

// The threads that read a library's folders and notes side by side. A pool of their own: a read
// of a large library keeps every thread of a pool busy for seconds, and the shared pool serves
// work the main thread waits for (the raster paint engine fills a frame's large areas there).
//
// Its jobs wait on no pool, so any other thread (the main one, a job of the shared pool) may
// wait for them. A map asked for on one of its own threads runs there, item after item: a job
// that waited for work queued behind it on its own pool would wait for good once every thread
// of the pool did the same. Every map that waits goes through here, never straight to a pool.
namespace ReadingPool {

[[nodiscard]] QThreadPool &shared();
// Whether the calling thread is one of the pool's.
[[nodiscard]] bool isCurrent();
// Threads of the same kind niced below the window's, for a look that runs beside a page's
// first frame: the frame, and the renderer's threads, go first, and its work takes the cores
// they leave. Its jobs wait on no pool either.
[[nodiscard]] QThreadPool &niced();
[[nodiscard]] bool isNicedCurrent();

namespace detail {

// Nices the calling thread when it is one of niced()'s.
void niceIfNiced();

template <typename Result, typename Sequence, typename F>
[[nodiscard]] Result mappedOn(QThreadPool &pool, bool onPool, const Sequence &sequence, F f)
{
    Result results(qsizetype(std::size(sequence)));
    auto *out = results.data();
    const auto items = std::cbegin(sequence);
    if (onPool || results.size() < 2) {
        for (qsizetype i = 0; i < results.size(); ++i)
            out[i] = f(items[i]);
        return results;
    }
    std::vector<qsizetype> positions(size_t(results.size()));
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    QtConcurrent::blockingMap(&pool, positions, [&](qsizetype i) { out[i] = f(items[i]); });
    return results;
}

} // namespace detail

// `f` of every item, side by side, in the sequence's order; waits for all of them. Each result
// goes straight into its place: no ordered gathering of results behind one lock, which holds
// back the threads of a map of many short items.
template <typename Result, typename Sequence, typename F>
[[nodiscard]] Result blockingMapped(const Sequence &sequence, F f)
{
    return detail::mappedOn<Result>(shared(), isCurrent(), sequence, std::move(f));
}

// The same on the niced threads.
template <typename Result, typename Sequence, typename F>
[[nodiscard]] Result blockingMappedNiced(const Sequence &sequence, F f)
{
    return detail::mappedOn<Result>(niced(), isNicedCurrent(), sequence, [&f](const auto &item) {
        detail::niceIfNiced();
        return f(item);
    });
}

template <typename Sequence, typename F> [[nodiscard]] auto blockingMapped(const Sequence &sequence, F f)
{
    using Item = std::decay_t<decltype(*std::cbegin(sequence))>;
    return blockingMapped<QList<std::decay_t<std::invoke_result_t<F &, const Item &>>>>(sequence, std::move(f));
}

// `f` on every item in place, side by side; waits for all of them.
template <typename Sequence, typename F> void blockingMap(Sequence &sequence, F f)
{
    if (!isCurrent()) {
        QtConcurrent::blockingMap(&shared(), sequence, f);
        return;
    }
    for (auto &item : sequence)
        f(item);
}

} // namespace ReadingPool
