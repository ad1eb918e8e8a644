/*
 * Remembers the main window's place between runs. Each geometry change goes to moved(), which
 * records the normal geometry and restarts a quiet timer; when that runs out, settle() reads the
 * maximised state and save() writes both to the defaults. Hiding and quitting call save()
 * directly, which first finishes a pending wait. restore() reads the same map back and should run
 * before the window is first shown.
 */
#include "app/shell/WindowPlace.h"

#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>
#include <QWindow>

namespace {

// Keys of the stored map; renaming one makes restore() miss what was saved under the old name.
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kMaximized = QStringLiteral("maximized");

bool outsideNormal(Qt::WindowStates states)
{
    return states & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

} // namespace

WindowPlace::WindowPlace(QWindow &window, Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_window(&window)
    , m_defaults(defaults)
{
    // Each start() restarts the wait, so a drag with hundreds of changes ends in one write, 800 ms
    // after the last.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMs);
    connect(&m_quiet, &QTimer::timeout, this, &WindowPlace::settle);
    for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(&window, signal, this, &WindowPlace::moved);
    connect(&window, &QWindow::windowStateChanged, this, [this] { m_quiet.start(); });
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            save();
    });
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &WindowPlace::save);
}

bool WindowPlace::restore()
{
    // A missing map or value reads as 0, which the size test below turns into false.
    const QVariantMap kept = m_defaults.dictionary(SettingsKeys::mainWindowFrame.name()).value_or(QVariantMap());
    const int width = kept.value(kWidth).toInt();
    const int height = kept.value(kHeight).toInt();
    if (!m_window || width <= 0 || height <= 0)
        return false;
    // A kept 300×200 with a minimum of 640×480 comes back as 640×480.
    const QSize size = QSize(width, height).expandedTo(m_window->minimumSize());
    QRect place(QPoint(kept.value(kX).toInt(), kept.value(kY).toInt()), size);
    // A screen that went takes the place with it: the size stays, the window manager places it.
    bool onScreen = false;
    // Any overlap with one screen's free area is enough, so a window partly off the edge keeps its
    // place.
    for (const QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(place);
    if (onScreen && kept.contains(kX) && kept.contains(kY))
        m_window->setGeometry(place);
    else
        m_window->resize(size);
    // Taken before maximising, so the size to return to is the normal one and not the screen's.
    m_normal = m_window->geometry();
    m_maximised = kept.value(kMaximized).toBool();
    if (m_maximised)
        m_window->setWindowStates(Qt::WindowMaximized);
    return true;
}

void WindowPlace::moved()
{
    // The window manager may send a maximised window's geometry before its state: a window as
    // large as the screen's free area is taken for maximised, never for the size to return to.
    if (m_window && !outsideNormal(m_window->windowStates()) && !fillsScreen())
        m_normal = m_window->geometry();
    m_quiet.start();
}

// Dereferences the window without a test; moved() checks the pointer first.
bool WindowPlace::fillsScreen() const
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return false;
    const QRect free = screen->availableGeometry();
    const QMargins frame = m_window->frameMargins();
    const QRect own = m_window->geometry();
    // The frame counts too: in a free area 1040 high, a window of 1003 with a 37 pixel title bar
    // fills the height.
    return own.width() + frame.left() + frame.right() >= free.width()
        && own.height() + frame.top() + frame.bottom() >= free.height();
}

void WindowPlace::settle()
{
    if (!m_window)
        return;
    const Qt::WindowStates states = m_window->windowStates();
    // Minimising says nothing about the state underneath, so the earlier flag stands and a
    // maximised window is still saved as maximised.
    if (!(states & Qt::WindowMinimized))
        m_maximised = states & Qt::WindowMaximized;
    save();
}

void WindowPlace::save()
{
    if (!m_window)
        return;
    if (m_quiet.isActive()) {
        // Stopped before settle(), which calls save() again: with the timer still active the two
        // would call each other without end.
        m_quiet.stop();
        settle(); // writes
        return;
    }
    // Nothing was restored or recorded yet, so the present geometry is the best there is.
    if (!m_normal.isValid())
        m_normal = m_window->geometry();
    (void)m_defaults.set(SettingsKeys::mainWindowFrame.name(),
        QVariantMap{{kX, m_normal.x()},
            {kY, m_normal.y()},
            {kWidth, m_normal.width()},
            {kHeight, m_normal.height()},
            {kMaximized, m_maximised}});
}
