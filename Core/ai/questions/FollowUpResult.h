#pragma once

#include "Core/ai/questions/FollowUpKind.h"

#include <QString>
#include <QUuid>

// The outcome of one follow-up; the user may edit `text` before copying it.
struct FollowUpResult {
    QUuid id;
    FollowUpKind kind = FollowUpKind::email;
    QString text;

    friend bool operator==(const FollowUpResult &, const FollowUpResult &) = default;
};
