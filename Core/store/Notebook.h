#pragma once

#include "Core/store/Meeting.h"
#include "Core/store/StoreError.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

// The notebook ("_Taccuino" at the storage root): texts kept beside the meetings in folders
// shaped like meetings, so that the same loader, views and trash work for them. It keeps
// nothing in memory. Main thread only.
class Notebook
{
public:
    using Clock = std::function<QDateTime()>;

    // `clock` names new entries and is read at each save; `reload` ends every change.
    Notebook(const Clock &clock, std::function<void()> reload);

    // Newest first.
    QList<Meeting> taccuinoMeetings() const;
    // The new entry; notSaved, with nothing left half-made, when it could not be written
    // (the error's body says why, as logged).
    [[nodiscard]] std::expected<Meeting, StoreError> saveToTaccuino(
        const QString &title, const QString &markdown, bool isDebrief);
    // Into the library as an ordinary meeting, in the project or in none. Refused for anything
    // but a real entry of the notebook and when a meeting of the library has its name.
    [[nodiscard]] StoreResult promoteFromTaccuino(const Meeting &entry, const std::optional<QString> &project);

private:
    const Clock &m_clock;
    std::function<void()> m_reload;
};
