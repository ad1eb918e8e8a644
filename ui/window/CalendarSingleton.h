#pragma once

#include "Core/services/CalendarStore.h"

#include <QQmlEngine>

// The process-wide CalendarStore as a QML singleton; C++ keeps it.
struct CalendarSingleton {
    Q_GADGET
    QML_FOREIGN(CalendarStore)
    QML_NAMED_ELEMENT(CalendarStore)
    QML_SINGLETON

public:
    static CalendarStore *create(QQmlEngine *, QJSEngine *)
    {
        CalendarStore *shared = &CalendarStore::shared();
        if (shared)
            QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
        return shared;
    }
};
