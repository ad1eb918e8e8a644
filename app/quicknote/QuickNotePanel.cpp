/*
 * Opens the quick-note window, closes it and passes on what was typed. Each show() builds a new
 * window from QML and close() discards it, so only the action choice lives here, and close()
 * resets that as well. commit() closes first and then hands the text to QuickCapture, which picks
 * the destination that hint() describes.
 */
#include "app/quicknote/QuickNotePanel.h"

#include "Core/recorder/RecorderModel.h"
#include "platform/desktop/CompositorX11.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

QuickNotePanel::QuickNotePanel(QQmlEngine &engine, QuickCapture::Services services, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_services(services)
{
}

QuickNotePanel::~QuickNotePanel()
{
    // The window has no parent to delete it; if none is open this deletes null, which does
    // nothing.
    delete m_window.data();
}

bool QuickNotePanel::desktopComposites()
{
    // Wayland always composites; offscreen draws into images, with their alpha.
    return QGuiApplication::platformName() != u"xcb" || CompositorX11::running();
}

void QuickNotePanel::toggle()
{
    if (isOpen())
        close();
    else
        show();
}

QPoint QuickNotePanel::placement(const QRect &available)
{
    // Centred, then raised by 80. On an available area of 1920 by 1040 starting at x 1920, the
    // panel's centre lands at x 2880 and y 440. Adding the area's origin keeps it on that screen.
    return {available.x() + available.width() / 2 - width / 2,
        available.y() + available.height() / 2 - height / 2 - 80};
}

void QuickNotePanel::show()
{
    if (isOpen())
        return;
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Norvane/QuickNote/QuickNotePanel.qml")));
    QObject *made = component.createWithInitialProperties({{QStringLiteral("panel"), QVariant::fromValue(this)}});
    auto *window = qobject_cast<QQuickWindow *>(made);
    // Reached when the QML fails to load or its root is not a window; m_window is not set, and
    // deleting a null object is harmless.
    if (!window) {
        qWarning("%s", qPrintable(component.errorString()));
        delete made;
        return;
    }
    m_window = window;
    // The screen under the pointer, else the primary one.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        window->setScreen(screen);
        window->setPosition(placement(screen->availableGeometry()));
    }
    window->show();
    window->requestActivate();
    // A recording may have started or ended since the last opening, and hint() depends on it.
    Q_EMIT hintChanged();
    Q_EMIT openChanged();
}

void QuickNotePanel::close()
{
    if (m_window) {
        m_window->hide();
        // Deletion waits for the event loop, so a handler of the window itself can be what called
        // close().
        m_window->deleteLater();
        m_window.clear();
        Q_EMIT openChanged();
    }
    // Outside the test, so the next opening starts as a plain note even if no window was there.
    setAction(false);
}

void QuickNotePanel::commit(const QString &text)
{
    const QString line = text.trimmed();
    // Copied before close(), which resets the choice; read afterwards, an action would be saved as
    // a plain note.
    const bool action = m_isAction;
    close();
    // Blank input just closes the panel, and save() gets the trimmed, non-empty text it requires.
    if (!line.isEmpty())
        QuickCapture::save(line, action, m_services);
}

void QuickNotePanel::setAction(bool action)
{
    if (m_isAction == action)
        return;
    m_isAction = action;
    Q_EMIT isActionChanged();
    Q_EMIT hintChanged();
}

QString QuickNotePanel::hint() const
{
    // The same choice of recorder as in QuickCapture::save(); the two must agree, or the hint
    // would name the wrong destination.
    const RecorderControls *recorder = m_services.recorder ? m_services.recorder : RecorderModel::shared();
    const bool recording = recorder && recorder->isRecording();
    if (recording)
        return m_isAction ? tr("↩︎ Come azione da fare, nella call in corso")
                          : tr("↩︎ Negli appunti della registrazione in corso");
    return m_isAction ? tr("↩︎ Come azione da fare, negli appunti di oggi") : tr("↩︎ Negli appunti di oggi");
}
