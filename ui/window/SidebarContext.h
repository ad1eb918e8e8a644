#pragma once

#include "Core/store/Meeting.h"

#include <QPointer>
#include <QString>

#include <optional>

class ContentViewModel;
class MeetingStore;
class SidebarModel;

// What the sidebar's concerns read alike: the window's state and, through it, the store. The
// list model alone changes it, when the window is handed to it; each concern is given it
// read-only and reads it when it acts.
class SidebarContext
{
public:
    [[nodiscard]] ContentViewModel *view() const { return m_view.data(); }
    [[nodiscard]] MeetingStore *store() const;
    // The meeting of that id as the store lists it.
    [[nodiscard]] std::optional<Meeting> findMeeting(const QString &id) const;

private:
    friend class SidebarModel;

    QPointer<ContentViewModel> m_view;
};
