/*
 * Holds the pending meeting id and signals its changes; the same id written twice without clear()
 * between signals once.
 */
#include "app/shell/OpenRouter.h"

OpenRouter &OpenRouter::shared()
{
    static OpenRouter *router = new OpenRouter; // kept until the process ends
    return *router;
}

void OpenRouter::setPendingMeetingID(const QString &id)
{
    if (m_pendingMeetingID == id)
        return;
    m_pendingMeetingID = id;
    Q_EMIT pendingMeetingIDChanged();
}
