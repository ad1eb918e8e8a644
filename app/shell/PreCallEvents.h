#pragma once

#include "Core/services/PreCallEventSource.h"

#include <QPointer>

class CalendarStore;
class RecorderModel;

// The calendar store's events and the controller's reminder setting as the pre-call reminders
// read them. `changed` follows every publication of the events and every change of the setting.
class PreCallEvents final : public PreCallEventSource
{
    Q_OBJECT

public:
    explicit PreCallEvents(CalendarStore &store, QObject *parent = nullptr);

    // The controller is made after the notifier that reads this.
    void setRecorder(RecorderModel *model);

    QList<PreCallEvent> events() const override;
    bool preCallReminder() const override;

private:
    CalendarStore &m_store;
    QPointer<RecorderModel> m_model;
};
