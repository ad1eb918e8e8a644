/*
 * Turns two termination signals into a callback on the Qt event loop. Installing stores the
 * callback, opens a socket pair and watches one end; the handler writes to the other, and the
 * notifier empties the pair and calls back.
 */
#include "platform/session/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QuitSignals {

namespace {

int s_pipe[2] = {-1, -1};
QSocketNotifier *s_notifier = nullptr;
std::function<void()> s_quit;

void onSignal(int)
{
    // write may change errno under the code the signal interrupted.
    const int saved = errno;
    const char byte = 1;
    (void)!::write(s_pipe[1], &byte, 1);
    errno = saved;
}

void handle(int signal, void (*handler)(int))
{
    struct sigaction action {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

void install(std::function<void()> quit)
{
    s_quit = std::move(quit);
    if (s_notifier)
        return;
    // Non-blocking, so the handler cannot hang on a full buffer and the draining read ends once
    // empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pipe) != 0)
        return;
    // The application object owns it, so it goes before the event dispatcher.
    s_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(s_notifier, &QSocketNotifier::activated, s_notifier, [] {
        char bytes[16];
        // Signals that arrived together are drained into one call.
        while (::read(s_pipe[0], bytes, sizeof bytes) > 0) { }
        if (s_quit)
            s_quit();
    });
    handle(SIGTERM, onSignal);
    handle(SIGHUP, onSignal);
}

void uninstall()
{
    // Handlers go first, before their descriptor closes.
    handle(SIGTERM, SIG_DFL);
    handle(SIGHUP, SIG_DFL);
    delete s_notifier;
    s_notifier = nullptr;
    for (int &fd : s_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    s_quit = {};
}

} // namespace QuitSignals
