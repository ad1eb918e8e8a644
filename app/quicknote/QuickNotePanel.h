#pragma once

#include "app/quicknote/QuickCapture.h"
#include "app/shell/QuickNote.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

class QQmlEngine;

// The floating one-line panel that takes a quick note over whatever the user is doing: Return
// saves it (into the running recording's notes or today's scratch meeting), Escape closes it.
class QuickNotePanel : public QObject, public QuickNote
{
    Q_OBJECT
    Q_PROPERTY(bool isAction READ isAction WRITE setAction NOTIFY isActionChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY hintChanged)
    // Rounded and see-through where a compositor draws the window's transparent pixels; on an
    // X display without one they would be black, and the panel is drawn square and opaque.
    Q_PROPERTY(bool rounded READ rounded CONSTANT)

public:
    static constexpr int width = 640;
    static constexpr int height = 74;

    QuickNotePanel(QQmlEngine &engine, QuickCapture::Services services = {}, QObject *parent = nullptr);
    ~QuickNotePanel() override;

    void toggle() override;
    void show();
    Q_INVOKABLE void close();
    // Return: saves the trimmed text (an empty line saves nothing) and closes.
    Q_INVOKABLE void commit(const QString &text);

    [[nodiscard]] bool isOpen() const { return !m_window.isNull(); }
    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    [[nodiscard]] bool isAction() const { return m_isAction; }
    void setAction(bool action);
    [[nodiscard]] QString hint() const;
    [[nodiscard]] bool rounded() const { return m_rounded; }
    // Whether the desktop composites windows: under X11 only with a compositing manager.
    [[nodiscard]] static bool desktopComposites();

    // Centred across, its middle 80 above the middle of the screen's free area.
    [[nodiscard]] static QPoint placement(const QRect &available);

Q_SIGNALS:
    void isActionChanged();
    void hintChanged();
    void openChanged();

private:
    QQmlEngine &m_engine;
    QuickCapture::Services m_services;
    QPointer<QQuickWindow> m_window;
    bool m_isAction = false;
    bool m_rounded = desktopComposites();
};
