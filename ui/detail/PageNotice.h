#pragma once

#include "Core/audio/speech/TimerSource.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <list>
#include <memory>
#include <optional>

// The one notice line of a meeting page ("Riepilogo copiato", "Allegato non riuscito: …"): the
// concerns that tell the user how an action went are handed it and replace what it shows.
class PageNotice : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool failure READ failure NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds flashDelay{2000};

    explicit PageNotice(TimerSource &timers, QObject *parent = nullptr);

    QString text() const { return m_text.value_or(QString()); }
    bool failure() const { return m_failure; }

    // Shows `text` for `flashDelay`.
    Q_INVOKABLE void flash(const QString &text, bool failure = false);
    // Shows `text` until `clearAfter` ends, or with none until something replaces it. Earlier
    // timers are not cancelled: whichever ends clears whatever notice shows then.
    void show(const QString &text, bool failure, std::optional<std::chrono::milliseconds> clearAfter);

Q_SIGNALS:
    void changed();

private:
    void clear();

    TimerSource &m_timers;
    std::optional<QString> m_text;
    bool m_failure = false;
    std::list<std::unique_ptr<TimerSource::Pending>> m_pending;
};
