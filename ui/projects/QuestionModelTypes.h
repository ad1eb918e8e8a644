#pragma once

#include "Core/ai/questions/AskAllModel.h"
#include "Core/ai/questions/CompareModel.h"

#include <QQmlEngine>

// The window's question and comparison models as the pages' QML sees them: types it reads,
// never makes.
struct AskAllModelType {
    Q_GADGET
    QML_FOREIGN(AskAllModel)
    QML_ANONYMOUS
};

struct CompareModelType {
    Q_GADGET
    QML_FOREIGN(CompareModel)
    QML_ANONYMOUS
};
