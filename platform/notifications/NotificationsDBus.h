#pragma once

#include <QString>

// Desktop notifications through org.freedesktop.Notifications on the session D-Bus.
namespace NotificationsDBus {

// Posts one new notification (never replacing an earlier one) without waiting for the
// server's reply. False when there is no bus to post on. Call on the main thread.
bool notify(const QString &appName, const QString &title, const QString &body);

// Tests: post on the bus at this address instead of the session bus; an empty text restores it.
void setBusAddressForTests(const QString &address);

} // namespace NotificationsDBus
