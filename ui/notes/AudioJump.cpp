/*
 * Holds at most one pending play request and signals its changes; post() numbers a request before
 * setRequest() compares it with the stored one.
 */
#include "ui/notes/AudioJump.h"

#include <QJSEngine>

AudioJump::AudioJump(QObject *parent)
    : QObject(parent)
{
}

AudioJump &AudioJump::shared()
{
    static AudioJump *instance = new AudioJump;
    return *instance;
}

AudioJump *AudioJump::create(QQmlEngine *, QJSEngine *engine)
{
    AudioJump *jump = &shared();
    // Keeps the QML engine from deleting an instance that C++ code still reaches through shared().
    if (engine)
        QJSEngine::setObjectOwnership(jump, QJSEngine::CppOwnership);
    return jump;
}

void AudioJump::post(const QString &meeting, double at)
{
    ++m_counter;
    setRequest(Request{meeting, at, m_counter});
}

void AudioJump::clear()
{
    setRequest(std::nullopt);
}

void AudioJump::setRequest(const std::optional<Request> &request)
{
    if (request == m_request)
        return;
    m_request = request;
    Q_EMIT requestChanged();
}
