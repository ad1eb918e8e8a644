#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One audio source of the live pane: its symbol, its label and whether it delivers sound.
struct LiveSourceTag {
    Q_GADGET
    QML_VALUE_TYPE(liveSourceTag)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(bool active MEMBER active CONSTANT)

public:
    QString symbol;
    QString label;
    bool active = false;

    friend bool operator==(const LiveSourceTag &, const LiveSourceTag &) = default;
};
