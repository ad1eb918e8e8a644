#pragma once

#include <QString>

// Tells the user at once that something they wrote was not saved, through the shared
// Notices; with none set, or when they cannot show it, the notice goes to the log as
// "[Norvane] <title>: <body>". Never fails; callable from any thread.
namespace LocalNotice {

void show(const QString &title, const QString &body);

} // namespace LocalNotice
