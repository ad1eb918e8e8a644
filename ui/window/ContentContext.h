#pragma once

#include "Core/store/Meeting.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CalendarStore;
class ContentViewModel;
class MeetingStore;
class RecorderModel;
class SyncEngine;

// What the parts of the window's model read alike: the shared store, the recorder, which may
// come after the window, the calendar and the sync engine. The window's model alone changes it;
// each part is handed it read-only and follows recorderChanged.
class ContentContext : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit ContentContext(MeetingStore &store, QObject *parent = nullptr);

    [[nodiscard]] MeetingStore &store() const { return *m_store; }
    [[nodiscard]] RecorderModel *recorder() const;
    [[nodiscard]] bool isRecording() const;
    [[nodiscard]] bool isLiveSession() const;
    // The calendar the window reloads; none: nothing to reload.
    [[nodiscard]] CalendarStore *calendar() const { return m_calendar; }
    // The sync engine whose passes the window asks for; none: nothing to ask (tests, previews).
    [[nodiscard]] SyncEngine *syncEngine() const;
    // The store's record of that id; none when the store does not hold it.
    [[nodiscard]] std::optional<Meeting> findMeeting(const QString &id) const;

Q_SIGNALS:
    void recorderChanged();
    void syncEngineChanged();

private:
    friend class ContentViewModel;
    // False when it is the recorder already held.
    bool setRecorder(RecorderModel *recorder);
    void setCalendar(CalendarStore *calendar) { m_calendar = calendar; }
    void setSyncEngine(SyncEngine *engine);

    MeetingStore *m_store;
    QPointer<RecorderModel> m_recorder;
    CalendarStore *m_calendar = nullptr;
    QPointer<SyncEngine> m_sync;
};
