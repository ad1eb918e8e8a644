/*
 * Keeps one number, the item count of the page shown, in step with the store and the routing.
 * Their signals all lead to one recount, which picks its source by the current page and announces
 * the number only when it differs. Signals that matter to certain pages alone are filtered first,
 * so the other pages do no work for them. Nothing is counted on construction: the number stays 0
 * until a signal leads to a recount.
 */
#include "ui/window/SectionCounts.h"

#include "Core/store/MeetingStore.h"
#include "ui/window/ContentRouting.h"

#include <algorithm>

SectionCounts::SectionCounts(MeetingStore &store, const ContentRouting &routing, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_routing(routing)
{
    using Page = ContentRouting::Page;
    // A project page counts its meetings, which an action ticked leaves.
    connect(&m_store, &MeetingStore::meetingsChanged, this, &SectionCounts::countSection);
    connect(&m_store, &MeetingStore::actionsChanged, this, [this] {
        if (m_routing.page() == Page::actions || m_routing.page() == Page::people)
            countSection();
    });
    connect(&m_store, &MeetingStore::decisionsChanged, this, [this] {
        if (m_routing.page() == Page::decisions)
            countSection();
    });
    connect(&m_store, &MeetingStore::deletedTodosChanged, this, [this] {
        if (m_routing.page() == Page::trash)
            countSection();
    });
    connect(&m_store, &MeetingStore::shelfCountsChanged, this, &SectionCounts::countSection);
    connect(&m_routing, &ContentRouting::pageChanged, this, &SectionCounts::countSection);
}

void SectionCounts::countSection()
{
    using Page = ContentRouting::Page;
    int count = 0;
    switch (m_routing.page()) {
    case Page::taccuino:
        count = m_store.taccuinoCount();
        break;
    case Page::actions:
        count = m_store.openActionCount();
        break;
    case Page::decisions:
        count = int(m_store.decisions().size());
        break;
    case Page::people:
        count = int(m_store.actionOwners().size());
        break;
    case Page::shared:
        count = int(std::count_if(m_store.meetings().cbegin(), m_store.meetings().cend(), [](const Meeting &m) {
            return m.publishedURL.has_value();
        }));
        break;
    case Page::trash:
        // Two lists share this page, so both are added: a trash count of 3 and 2 deleted to-dos
        // give 5.
        count = m_store.trashCount() + int(m_store.deletedTodos().size());
        break;
    case Page::folder: {
        // Counted where they stand: a copy of a large project's meetings on every change costs a frame.
        const QString project = m_routing.selPayload();
        count = int(std::count_if(m_store.meetings().cbegin(), m_store.meetings().cend(), [&](const Meeting &m) {
            return m.folderName == project;
        }));
        break;
    }
    // Other pages keep the 0 from above, so going from a page with 4 items to one of them still
    // emits the signal once.
    default:
        break;
    }
    if (count == m_sectionCount)
        return;
    m_sectionCount = count;
    Q_EMIT sectionCountChanged();
}
