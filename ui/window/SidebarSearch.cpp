#include "ui/window/SidebarSearch.h"

#include "Core/store/MeetingStore.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SidebarContext.h"

#include <QPointer>

#include <utility>

SidebarSearch::SidebarSearch(const SidebarContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

void SidebarSearch::follow()
{
    const ContentViewModel *window = m_context.view();
    const bool searching = window && !window->searchText().isEmpty();
    if (searching != m_searching) {
        m_searching = searching;
        Q_EMIT searchingChanged();
    }
}

void SidebarSearch::ask()
{
    const ContentViewModel *window = m_context.view();
    if (!m_context.store() || !window)
        return;
    m_askedFor = window->searchText();
    (void)run(++m_ticket, m_askedFor);
}

void SidebarSearch::forget()
{
    ++m_ticket;
    m_hits.clear();
    m_hitsFor.clear();
    m_askedFor.clear();
}

void SidebarSearch::invalidate()
{
    m_hitsFor.clear();
    m_askedFor.clear();
}

QCoro::Task<void> SidebarSearch::run(quint64 ticket, QString text)
{
    // The index is asked off the main thread; the list keeps what it shows until the hits come,
    // and only the latest search's hits are shown.
    const QPointer<SidebarSearch> self(this);
    const QPointer<MeetingStore> library(m_context.store());
    // Named first: GCC 12 destroys a temporary of a co_await expression twice.
    QCoro::Task<QList<NoteSearch::SearchResult>> asked = library->searchResultsOffThread(text);
    QList<NoteSearch::SearchResult> results = co_await std::move(asked);
    if (!self || !library || ticket != m_ticket || !m_context.view() || m_context.view()->searchText() != text)
        co_return;
    m_hits = std::move(results);
    m_hitsFor = text;
    Q_EMIT hitsArrived();
}
