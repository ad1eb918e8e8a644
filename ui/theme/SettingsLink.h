#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The way from any view to a section of the settings: a failure that a key or a provider
// must mend offers it. The window that shows the settings listens; nothing is opened here.
class SettingsLink : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static SettingsLink &shared();
    static SettingsLink *create(QQmlEngine *, QJSEngine *);

    // The section's raw value ("ai", "condivisione", …).
    Q_INVOKABLE void open(const QString &section);

Q_SIGNALS:
    void openRequested(const QString &section);

private:
    SettingsLink() = default;
};
