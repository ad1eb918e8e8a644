#pragma once

#include "Core/store/MeetingStore.h"

#include <QQmlEngine>

// The process-wide MeetingStore as a QML singleton; C++ keeps it.
struct StoreSingleton {
    Q_GADGET
    QML_FOREIGN(MeetingStore)
    QML_NAMED_ELEMENT(MeetingStore)
    QML_SINGLETON

public:
    static MeetingStore *create(QQmlEngine *, QJSEngine *)
    {
        MeetingStore *shared = &MeetingStore::shared();
        if (shared)
            QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
        return shared;
    }
};
