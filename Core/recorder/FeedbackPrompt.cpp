/*
 * Counts the distinct meetings that got a note, in a stored list of identifiers, until a stored
 * flag says the question was asked.
 */
#include "Core/recorder/FeedbackPrompt.h"

#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"

#include <QStringList>

bool FeedbackPrompt::noteGenerated(const QString &meetingID, Defaults &defaults)
{
    if (defaults.boolean(SettingsKeys::howsItGoingAsked.name()).value_or(false))
        return false;
    const QString key = SettingsKeys::notesGeneratedIDs.name();
    QStringList ids = defaults.stringArray(key).value_or(QStringList());
    if (ids.contains(meetingID))
        return false;
    ids.append(meetingID);
    defaults.set(key, ids);
    // The third new meeting gives true, and so does a fourth if the flag is still unset.
    return ids.size() >= 3;
}

bool FeedbackPrompt::noteGenerated(const QString &meetingID)
{
    return noteGenerated(meetingID, Defaults::shared());
}
