#pragma once

#include "Core/audio/speech/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class RecorderModel;

// The window's answer to a marked moment (the shortcut, the status menu): a short line over
// the page, whatever page shows, for a moment and a half. The status item shows its bookmark
// too, but a desktop may show no status item at all.
class MomentFeedback : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds showFor{1500};

    explicit MomentFeedback(QObject *parent = nullptr);
    MomentFeedback(RecorderModel *recorder, TimerSource &timers, QObject *parent = nullptr);
    ~MomentFeedback() override;

    [[nodiscard]] bool shown() const { return m_shown; }
    // The last mark's line; it stays while the line fades.
    [[nodiscard]] const QString &text() const { return m_text; }

Q_SIGNALS:
    void changed();

private:
    void onMarked(double at);

    QPointer<RecorderModel> m_recorder;
    TimerSource &m_timers;
    QString m_text;
    bool m_shown = false;
    std::unique_ptr<TimerSource::Pending> m_hide;
};
