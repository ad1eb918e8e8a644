/*
 * Converts the calendar store's events for the pre-call reminders afresh on each call, keeping no
 * copy, and passes on changes of the store and of the recorder's setting as one signal. Until a
 * recorder is set, the reminder setting reads as false.
 */
#include "app/shell/PreCallEvents.h"

#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"

PreCallEvents::PreCallEvents(CalendarStore &store, QObject *parent)
    : PreCallEventSource(parent)
    , m_store(store)
{
    connect(&m_store, &CalendarStore::eventsChanged, this, &PreCallEventSource::changed);
}

void PreCallEvents::setRecorder(RecorderModel *model)
{
    // The former recorder is disconnected first, so that only the current one can signal a change.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &RecorderModel::preCallReminderChanged, this, &PreCallEventSource::changed);
}

QList<PreCallEvent> PreCallEvents::events() const
{
    QList<PreCallEvent> out;
    for (const CalEvent &event : m_store.events()) {
        PreCallEvent item;
        item.id = event.id;
        item.title = event.title;
        item.start = event.start;
        if (event.meetingURL)
            item.meetingURL = event.meetingURL->toString(QUrl::FullyEncoded);
        item.service = event.service.value_or(QString());
        out.append(item);
    }
    return out;
}

bool PreCallEvents::preCallReminder() const
{
    return m_model && m_model->preCallReminder();
}
