#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

// A place inside one meeting at which its page opens: a note file and a line.
struct MemoryFocus {
    Q_GADGET
    QML_VALUE_TYPE(memoryFocus)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString file MEMBER file)
    Q_PROPERTY(int line MEMBER line)

public:
    QString id;
    QString file;
    int line = -1;

    friend bool operator==(const MemoryFocus &, const MemoryFocus &) = default;
};
