#pragma once

#include <QString>

// Where a notice for the user goes: the desktop's notifications in the application, a test's
// own stand-in in tests. Core tells the user through this and never through a platform layer.
class Notices
{
public:
    virtual ~Notices() = default;

    // Shows one new notice, called on the main thread. False when it could not be shown; the
    // caller then keeps it in the log.
    [[nodiscard]] virtual bool post(const QString &title, const QString &body) = 0;

    // The notices the composition root (or a test) set; none until then.
    [[nodiscard]] static Notices *shared();
    // Not owned; nullptr leaves notices to the log.
    static void setShared(Notices *notices);
};
