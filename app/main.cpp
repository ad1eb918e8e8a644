#include "app/NorvaneApp.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_DetailPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_QuickNotePlugin)

int main(int argc, char **argv)
{
    NorvaneApp app(argc, argv);
    return app.run();
}
