#pragma once

#include "Core/recorder/RecorderModel.h"

#include <QQmlEngine>

// The process-wide RecorderModel as a QML singleton; C++ keeps it.
struct RecorderSingleton {
    Q_GADGET
    QML_FOREIGN(RecorderModel)
    QML_NAMED_ELEMENT(RecorderModel)
    QML_SINGLETON

public:
    static RecorderModel *create(QQmlEngine *, QJSEngine *)
    {
        RecorderModel *shared = RecorderModel::shared();
        if (shared)
            QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
        return shared;
    }
};
