#pragma once

#include <functional>

// SIGTERM (a logout, a shutdown, `kill`) and SIGHUP (the terminal gone) end the application
// through its normal quit, on the main thread, instead of at once without its quit work. The
// handler only writes one byte to a pipe; the event loop reads it and calls `quit`.
namespace QuitSignals {

// Installs the handlers once; a later call replaces `quit`. Main thread, event loop running
// or about to run.
void install(std::function<void()> quit);
// Back to the default handlers (tests).
void uninstall();

} // namespace QuitSignals
