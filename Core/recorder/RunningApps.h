#pragma once

#include <QString>
#include <QStringList>

// The applications running now. On Linux an application is known by the recording streams it
// has open: each stream's "application.name" and "application.process.binary".
class RunningApps
{
public:
    virtual ~RunningApps() = default;

    // The identifiers of the running applications, in the platform's order; an application
    // may be listed under more than one identifier.
    [[nodiscard]] virtual QStringList identifiers() = 0;
};
