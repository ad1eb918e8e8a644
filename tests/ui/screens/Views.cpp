#include "tests/ui/screens/ScreenView.h"

// One line per view.
const QList<ScreenView> &screenViews()
{
    static const QList<ScreenView> views = {
        {QStringLiteral("gallery"), QStringLiteral("qrc:/qt/qml/Norvane/Gallery/Gallery.qml"), QSize(900, 1260)},
    };
    return views;
}
