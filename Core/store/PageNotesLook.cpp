#include "Core/store/PageNotesLook.h"

#include "Core/store/MeetingStore.h"

#include <utility>

// The flag records whether the reload began here, so that drawn doesn't repeat it.
void PageNotesLook::ahead(MeetingStore *store)
{
    m_started = store && store->looksAtNotesOffThread();
    if (m_started)
        store->reloadNotesInBackground(m_actions, m_decisions);
}

void PageNotesLook::drawn(MeetingStore *store)
{
    // Reading the flag also clears it, so a further call to drawn without ahead starts a new
    // reload.
    if (!std::exchange(m_started, false) && store)
        store->reloadNotesInBackground(m_actions, m_decisions);
}
