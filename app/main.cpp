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

int main(int argc, char **argv)
{
    // The version answers before anything starts: no display, no session bus, no claim of the
    // running instance, so it works from a script or a build machine without a desktop.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("Norvane " NORVANE_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        // A terminal mode without windows: its answers are read from the terminal, never from here.
        if (std::strcmp(argv[i], "--sync-setup") == 0)
            return runSyncSetup(argc, argv);
    }
    NorvaneApp app(argc, argv);
    return app.run();
}
