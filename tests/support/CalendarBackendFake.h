#pragma once

#include "Core/services/CalendarBackend.h"

#include <QTimer>

// A calendar backend whose access state and content a test sets; it counts loads.
class CalendarBackendFake : public CalendarBackend
{
    Q_OBJECT

public:
    using CalendarBackend::CalendarBackend;

    Access accessState = Access::fullAccess;
    bool grantOnRequest = true; // the answer the "prompt" gives
    QList<Calendar> content;
    int loads = 0;
    int accessRequests = 0;
    int settingsOpened = 0;

    Access access() const override { return accessState; }
    void requestAccess(std::function<void(bool)> answer) override
    {
        ++accessRequests;
        QTimer::singleShot(0, this, [this, answer = std::move(answer)] {
            accessState = grantOnRequest ? Access::fullAccess : Access::denied;
            answer(grantOnRequest);
        });
    }
    QList<Calendar> load(const QDateTime &, const QDateTime &) override
    {
        ++loads;
        return content;
    }
    void openSettings() override { ++settingsOpened; }
};
