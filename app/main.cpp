#include "Core/base/FreeMemory.h"
#include "app/NorvaneApp.h"
#include "app/SyncWiring.h"

#include <QtQml/qqmlextensionplugin.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstring>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_DetailPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_QuickNotePlugin)

// The test build links the same objects a second time under the next version, for the updater
// to install over this one.
#ifndef NORVANE_EXECUTABLE_VERSION
#define NORVANE_EXECUTABLE_VERSION NORVANE_VERSION
#endif

namespace {

QtMessageHandler s_qtMessages = nullptr;

// Qt Multimedia's FFmpeg backend prints a debugging line at its first use (a player, a file
// dialog): it tells the user nothing.
void withoutBackendNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && message == u">>>> listing codecs")
        return;
    s_qtMessages(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    FreeMemory::keepLargeBlocksMapped();
    // The version answers before anything starts: no display, no session bus, no claim of the
    // running instance, so it works from a script or a build machine without a desktop.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("Norvane " NORVANE_EXECUTABLE_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        // A terminal mode without windows: its answers are read from the terminal, never from here.
        if (std::strcmp(argv[i], "--sync-setup") == 0)
            return runSyncSetup(argc, argv);
    }
    s_qtMessages = qInstallMessageHandler(withoutBackendNoise);
    NorvaneApp app(argc, argv, QStringLiteral(NORVANE_EXECUTABLE_VERSION));
    return app.run();
}
