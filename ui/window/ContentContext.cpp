/*
 * Holds the objects the window's parts share and answers for them; with no recorder, both
 * recording questions are false. The recorder and sync engine sit in QPointers, which become null
 * by themselves when the object is destroyed, whereas the change signals come only from the
 * setters.
 */
#include "ui/window/ContentContext.h"

#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"

ContentContext::ContentContext(MeetingStore &store, QObject *parent)
    : QObject(parent)
    , m_store(&store)
{
}

RecorderModel *ContentContext::recorder() const
{
    return m_recorder;
}

bool ContentContext::isRecording() const
{
    return m_recorder && m_recorder->isRecording();
}

bool ContentContext::isLiveSession() const
{
    return m_recorder && m_recorder->isLiveSession();
}

// Goes through the store's list in order and returns a copy, so the result does not depend on the
// list staying as it is.
std::optional<Meeting> ContentContext::findMeeting(const QString &id) const
{
    for (const Meeting &meeting : m_store->meetings()) {
        if (meeting.id == id)
            return meeting;
    }
    return std::nullopt;
}

bool ContentContext::setRecorder(RecorderModel *recorder)
{
    if (m_recorder == recorder)
        return false;
    m_recorder = recorder;
    Q_EMIT recorderChanged();
    return true;
}

SyncEngine *ContentContext::syncEngine() const
{
    return m_sync;
}

void ContentContext::setSyncEngine(SyncEngine *engine)
{
    if (m_sync == engine)
        return;
    m_sync = engine;
    Q_EMIT syncEngineChanged();
}
