#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// State of the overlay scroll bar of ThemedScrollView: where the knob sits and when it shows.
// It appears on scrolling or hovering and hides 1.1 s after the last scroll, never while hovered.
class ThemedScrollBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal trackHeight READ trackHeight WRITE setTrackHeight NOTIFY geometryChanged)
    Q_PROPERTY(qreal offsetY READ offsetY NOTIFY geometryChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY geometryChanged)
    Q_PROPERTY(qreal viewportHeight READ viewportHeight NOTIFY geometryChanged)
    Q_PROPERTY(bool scrollable READ scrollable NOTIFY geometryChanged)
    Q_PROPERTY(qreal knobHeight READ knobHeight NOTIFY geometryChanged)
    Q_PROPERTY(qreal knobY READ knobY NOTIFY geometryChanged)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY hoveringChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static constexpr int kHideDelayMs = 1100;

    struct Knob {
        qreal height = 0;
        qreal y = 0; // from the top of the bar's height H
    };
    // The knob for a bar of height H over the given scroll metrics.
    [[nodiscard]] static Knob knob(qreal barHeight, qreal offsetY, qreal contentHeight, qreal viewportHeight);

    explicit ThemedScrollBarModel(QObject *parent = nullptr);

    [[nodiscard]] qreal trackHeight() const { return m_trackHeight; }
    void setTrackHeight(qreal height);
    [[nodiscard]] qreal offsetY() const { return m_offsetY; }
    [[nodiscard]] qreal contentHeight() const { return m_contentHeight; }
    [[nodiscard]] qreal viewportHeight() const { return m_viewportHeight; }

    // Something to scroll: the content passes the viewport by more than 1.
    [[nodiscard]] bool scrollable() const { return m_contentHeight > m_viewportHeight + 1; }
    [[nodiscard]] qreal knobHeight() const;
    [[nodiscard]] qreal knobY() const;
    // How far down the content a knob whose top is at `knobTop` stands, from 0 to 1: where a
    // drag of the knob takes the view.
    Q_INVOKABLE [[nodiscard]] qreal progressAt(qreal knobTop) const;

    // New metrics from the view. The first ones only measure; later changes show the bar.
    Q_INVOKABLE void setMetrics(qreal offsetY, qreal contentHeight, qreal viewportHeight);

    [[nodiscard]] bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);
    [[nodiscard]] bool shown() const { return m_visible || m_hovering; }

Q_SIGNALS:
    void geometryChanged();
    void shownChanged();
    void hoveringChanged();

private:
    void scheduleHide();
    void setVisible(bool visible);

    QTimer m_hide;
    qreal m_trackHeight = 0;
    qreal m_offsetY = 0;
    qreal m_contentHeight = 0;
    qreal m_viewportHeight = 0;
    bool m_measured = false;
    bool m_visible = false;
    bool m_hovering = false;
};
