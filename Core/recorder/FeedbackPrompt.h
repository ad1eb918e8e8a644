#pragma once

#include <QString>

class Defaults;

// When to ask the user how Norvane is going: after the third freshly generated note.
class FeedbackPrompt
{
public:
    // False when the question was asked already ("howsItGoingAsked") or the meeting was counted
    // before ("notesGeneratedIDs"); otherwise counts it and tells whether three are reached.
    [[nodiscard]] static bool noteGenerated(const QString &meetingID, Defaults &defaults);
    [[nodiscard]] static bool noteGenerated(const QString &meetingID);
};
