/*
 * Forwards each call of the recording controller to the notifier's method of the same name, at
 * once and with the same arguments. Nothing is stored, filtered or reordered here, so what a
 * notice does is up to the notifier.
 */
#include "app/shell/RecorderNotifierBridge.h"

#include "Core/services/Notifier.h"

void RecorderNotifierBridge::recordingStarted()
{
    m_notifier.recordingStarted();
}

void RecorderNotifierBridge::recordingPaused()
{
    m_notifier.recordingPaused();
}

void RecorderNotifierBridge::recordingStopped()
{
    m_notifier.recordingStopped();
}

void RecorderNotifierBridge::recordingEnded()
{
    m_notifier.recordingEnded();
}

void RecorderNotifierBridge::transcriptionEnded()
{
    m_notifier.transcriptionEnded();
}

void RecorderNotifierBridge::notify(const QString &title, const QString &body)
{
    m_notifier.notify(title, body);
}

void RecorderNotifierBridge::reschedulePreCall()
{
    m_notifier.reschedulePreCall();
}

void RecorderNotifierBridge::askToRecord()
{
    m_notifier.askToRecord();
}
