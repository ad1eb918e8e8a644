#pragma once

#include "Core/ai/AIManager.h"

#include <QQmlEngine>

// The process-wide AIManager as a QML singleton; C++ keeps it.
struct AIManagerSingleton {
    Q_GADGET
    QML_FOREIGN(AIManager)
    QML_NAMED_ELEMENT(AIManager)
    QML_SINGLETON

public:
    static AIManager *create(QQmlEngine *, QJSEngine *)
    {
        AIManager *shared = &AIManager::shared();
        if (shared)
            QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
        return shared;
    }
};
