#pragma once

#include "Core/audio/speech/TimerSource.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <vector>

// A copy button that confirms itself: "Copiato!" for 1.5 s after each copy. Every copy starts
// its own single shot and none cancels another, so two quick copies turn back 1.5 s after the
// first.
class CopyFeedback : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)

public:
    static constexpr std::chrono::milliseconds confirmation{1500};

    explicit CopyFeedback(QObject *parent = nullptr);
    ~CopyFeedback() override;

    [[nodiscard]] bool copied() const { return m_copied; }
    // Qt's timers unless set (tests drive it with manual timers).
    void setTimers(TimerSource *timers) { m_timers = timers; }

    // Clears the clipboard, puts the text on it and shows the confirmation.
    Q_INVOKABLE void copy(const QString &text);
    // The confirmation alone (the text went to the clipboard elsewhere).
    void confirm();

Q_SIGNALS:
    void copiedChanged();

private:
    void setCopied(bool copied);

    bool m_copied = false;
    TimerSource *m_timers = nullptr;
    std::vector<std::unique_ptr<TimerSource::Pending>> m_pending;
};
