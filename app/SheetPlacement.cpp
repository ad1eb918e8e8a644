#include "app/SheetPlacement.h"

#include "app/shell/WindowClamp.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

void SheetPlacement::centreOver(QWindow *sheet, QWindow *host)
{
    if (!sheet || !host)
        return;
    QScreen *screen = host->screen() ? host->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The sheet's frame is not known before it is shown: the host's frame stands for it.
    const QMargins margins = host->frameMargins();
    QRect frame(QPoint(0, 0), sheet->size().grownBy(margins));
    frame.moveCenter(host->frameGeometry().center());
    // Taller or wider than the screen: its top and left edge stay on it, where its title is.
    const QPoint corner = WindowClamp::clamped(frame, screen->availableGeometry()).value_or(frame).topLeft();
    sheet->setFramePosition(corner);
}
