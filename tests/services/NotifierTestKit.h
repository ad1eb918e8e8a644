/*
 * In-memory implementations of the notifier's interfaces that let a test drive it by hand and read
 * back what it did. Input goes in through the listed events, the scripted answer and the manual
 * timer; output collects in public fields that the test compares directly. Callbacks run
 * synchronously inside the call that triggers them, so results can be checked on the next line
 * without an event loop. The records are not cleared between steps, so counts and lists add up
 * over an object's lifetime.
 */
#pragma once

#include "Core/services/CallAlert.h"
#include "Core/services/NotificationCenter.h"
#include "Core/services/NotifierActions.h"
#include "Core/services/PreCallEventSource.h"
#include "Core/services/PreCallTimer.h"
#include "Core/store/Meeting.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <optional>

// Records what the notice buttons asked of the recorder, the window and the clipboard.
class RecordingActions final : public NotifierActions
{
public:
    void endRecording() override { ++ends; }
    void autoBegin() override { ++autoBegins; }
    void startRecording(const Meeting &meeting) override { started.append(meeting.id); }
    void openMeeting(const QString &meetingID) override { opened.append(meetingID); }
    void copyToClipboard(const QString &text) override { copied.append(text); }

    bool untouched() const
    {
        return ends == 0 && autoBegins == 0 && started.isEmpty() && opened.isEmpty() && copied.isEmpty();
    }

    int ends = 0;
    int autoBegins = 0;
    QStringList started;
    QStringList opened;
    QStringList copied;
};

// The modal question; answers with `answer` at once.
class ScriptedAlert final : public CallAlert
{
public:
    // The answer arrives before this returns, so `answer` has to be set before the code under test
    // asks.
    void ask(const Texts &texts, std::function<void(bool)> answered) override
    {
        asked.append(texts);
        answered(answer);
    }

    QList<Texts> asked;
    bool answer = false;
};

class ListedEvents final : public PreCallEventSource
{
public:
    QList<PreCallEvent> events() const override { return list; }
    bool preCallReminder() const override { return enabled; }

    // Replaces the list before signalling, so a listener that reads events() from its slot sees
    // the new one. Assigning `list` directly changes the data without a signal.
    void set(const QList<PreCallEvent> &events)
    {
        list = events;
        Q_EMIT changed();
    }
    void setEnabled(bool on)
    {
        enabled = on;
        Q_EMIT changed();
    }

    QList<PreCallEvent> list;
    bool enabled = true;
};

// Fires only when the test says so; remembers how long it was asked to wait.
class HandTimer final : public PreCallTimer
{
public:
    void setHandler(std::function<void()> h) override { handler = std::move(h); }
    void start(std::chrono::milliseconds interval) override { armed = interval; }
    void stop() override { armed.reset(); }

    void fire()
    {
        // Disarmed before the handler runs, because the handler may call start() again; resetting
        // afterwards would erase that new interval. The handler runs even if nothing was armed,
        // which lets a test simulate a stray timeout.
        armed.reset();
        if (handler)
            handler();
    }

    std::function<void()> handler;
    std::optional<std::chrono::milliseconds> armed;
};

// A notification centre that only records, for the planning of reminders.
class RecordingCenter final : public NotificationCenter
{
public:
    void setCategories(const QList<NotificationCategory> &c) override { categories = c; }
    void add(const NotificationRequest &request) override { added.append(request); }
    void removeDelivered(const QString &identifier) override { removed.append(identifier); }
    // Shares the list with single removals; "*" marks a removal of everything.
    void removeAllDelivered() override { removed.append(u"*"_qs); }
    void queryStatus(QObject *, std::function<void(Status)> done) override { done({true, actions}); }
    void setResponseHandler(std::function<void(const NotificationResponse &)> h) override { handler = std::move(h); }

    QList<NotificationCategory> categories;
    QList<NotificationRequest> added;
    QStringList removed;
    bool actions = true;
    std::function<void(const NotificationResponse &)> handler;
};
