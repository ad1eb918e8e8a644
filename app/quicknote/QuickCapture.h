#pragma once

#include "Core/store/Meeting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

class Clock;
class MeetingStore;
class RecorderControls;

// Where a quick note goes: into the running recording's live notes, or into today's scratch
// meeting "Appunti del …", found or created. Main thread.
namespace QuickCapture {

struct Services {
    RecorderControls *recorder = nullptr; // null: the shared controller (none means nothing records)
    MeetingStore *store = nullptr; // null: the shared store
    const Clock *clock = nullptr; // null: the shared clock
};

// `text` is trimmed and not empty.
void save(const QString &text, bool asAction, const Services &services = {});

// "Appunti del 14 dicembre" (English: "Notes of December 14").
[[nodiscard]] QString scratchTitle(const QDateTime &now);

// The first meeting of today with that title, else a new draft; none when it cannot be made.
[[nodiscard]] std::optional<Meeting> todayScratch(MeetingStore &store, const QDateTime &now);

} // namespace QuickCapture
