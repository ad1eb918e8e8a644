#pragma once

#include "app/shell/OpenRouter.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

// The open-note router as the QML singleton "OpenRouter": the root view reads
// `pendingMeetingID`, opens that meeting and calls clear().
struct OpenRouterQml {
    Q_GADGET
    QML_FOREIGN(OpenRouter)
    QML_NAMED_ELEMENT(OpenRouter)
    QML_SINGLETON

public:
    static OpenRouter *create(QQmlEngine *, QJSEngine *engine)
    {
        OpenRouter *router = &OpenRouter::shared();
        engine->setObjectOwnership(router, QJSEngine::CppOwnership);
        return router;
    }
};
