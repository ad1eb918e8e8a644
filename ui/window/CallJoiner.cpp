/*
 * Turns a request to join a call into an opened link, at once or after a question. While the
 * question stands, joinCall keeps the link and both possible actions in members. The three answers
 * all go through finish, which empties those members and then enters the call or drops it.
 */
#include "ui/window/CallJoiner.h"

#include <QDesktopServices>

#include <utility>

namespace {

// An undefined or otherwise non-callable value becomes an empty Action, which joinCall and finish
// test for before calling.
CallJoiner::Action wrap(QJSValue function)
{
    if (!function.isCallable())
        return {};
    return [function]() mutable { function.call(); };
}

} // namespace

CallJoiner::CallJoiner(QObject *parent)
    : QObject(parent)
    , m_opener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
}

bool CallJoiner::isCallLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http");
}

void CallJoiner::joinCall(const QUrl &url, bool autoRecord, Action record, Action openNote)
{
    if (!isCallLink(url))
        return;
    if (!autoRecord) {
        m_opener(url);
        if (openNote)
            openNote();
        return;
    }
    m_url = url;
    m_record = std::move(record);
    m_openNote = std::move(openNote);
    // With a question already open, only the stored link and actions are swapped: asking is still
    // true, so there is no change to announce.
    if (!m_asking) {
        m_asking = true;
        Q_EMIT askingChanged();
    }
}

void CallJoiner::join(const QString &url, bool autoRecord, const QJSValue &record, const QJSValue &openNote)
{
    joinCall(QUrl(url), autoRecord, wrap(record), wrap(openNote));
}

void CallJoiner::recordToo()
{
    finish(true, m_record);
}

void CallJoiner::joinOnly()
{
    finish(true, m_openNote);
}

void CallJoiner::cancel()
{
    finish(false, {});
}

void CallJoiner::finish(bool enter, const Action &action)
{
    if (!m_asking)
        return;
    // The alert closes before the link opens and the action runs: the action may open pages
    // or another call.
    const Action chosen = action;
    const QUrl url = std::exchange(m_url, QUrl());
    // The parameter may refer to m_record or m_openNote itself, so it has to be copied before
    // these are emptied.
    m_record = {};
    m_openNote = {};
    m_asking = false;
    Q_EMIT askingChanged();
    if (!enter)
        return;
    m_opener(url);
    if (chosen)
        chosen();
}

QString CallJoiner::questionTitle()
{
    return tr("Avviare anche la registrazione?");
}

QString CallJoiner::questionText()
{
    return tr("Apro la call. Vuoi che Norvane registri e prepari le note di questo incontro?");
}
