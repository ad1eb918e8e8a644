#include "app/NorvaneApp.h"
#include "app/SyncWiring.h"

#include <QtQml/qqmlextensionplugin.h>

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

int main(int argc, char **argv)
{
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
    NorvaneApp app(argc, argv, QStringLiteral(NORVANE_EXECUTABLE_VERSION));
    return app.run();
}
