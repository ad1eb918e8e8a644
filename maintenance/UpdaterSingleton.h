#pragma once

#include "maintenance/Updater.h"

#include <QQmlEngine>

// The process-wide updater as a QML singleton; C++ keeps it.
struct UpdaterSingleton {
    Q_GADGET
    QML_FOREIGN(Updater)
    QML_NAMED_ELEMENT(Updater)
    QML_SINGLETON

public:
    static Updater *create(QQmlEngine *, QJSEngine *)
    {
        Updater *shared = &Updater::shared();
        QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
        return shared;
    }
};
