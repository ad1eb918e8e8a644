#pragma once

#include <QString>

// Tells the user at once that something they wrote was not saved. Never fails; callable
// from any thread.
namespace LocalNotice {

void show(const QString &title, const QString &body);

} // namespace LocalNotice
