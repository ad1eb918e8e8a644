#pragma once

#include <QList>
#include <QString>

// One question and its answer in a chat. A turn whose answer is empty (still being
// answered) is never sent to the AI.
struct ChatTurn {
    QString q;
    QString a;

    friend bool operator==(const ChatTurn &, const ChatTurn &) = default;
};

// Oldest turn first.
using ChatHistory = QList<ChatTurn>;
