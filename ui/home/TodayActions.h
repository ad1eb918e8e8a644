#pragma once

#include "Core/store/ActionItem.h"
#include "ui/actions/MeetingRuns.h"

#include <QDate>
#include <QList>

#include <memory>
#include <vector>

// The home page's actions of the day over a store's list: the open ones due before the start of
// tomorrow, overdue ones included, earliest first (equal instants in the store's order), as
// positions in the list, with the list's meeting runs that let the page patch them. A pass over
// every action: worked out ahead of the page (ActionsAhead) over a large library.
struct TodayActions {
    QDate day;
    // Shared by the pages that take it; a page that patches them while shared copies them first.
    std::shared_ptr<MeetingRuns<ActionItem>> runs;
    std::vector<qint32> positions;

    [[nodiscard]] static TodayActions compute(const QList<ActionItem> &all, const QDate &day);
    // Whether the action is one of the day's, for a day whose next one starts at `tomorrow`
    // (milliseconds since 1970).
    [[nodiscard]] static bool isToday(const ActionItem &item, qint64 tomorrow);
    [[nodiscard]] static qint64 tomorrowOf(const QDate &day);
    // The order of the day's actions.
    [[nodiscard]] static std::pair<qint64, qint64> key(const QList<ActionItem> &all, qint32 at);
};
