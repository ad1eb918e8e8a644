#pragma once

#include <QJSValue>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Joins a call: without automatic recording opens its link at once; with it, asks first
// whether to record too, and opens the link only on an answer that enters the call ("Annulla"
// opens nothing). The question is a published flag the window shows as an alert, so nothing
// waits in a nested event loop.
class CallJoiner : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window holds the one joiner")
    Q_PROPERTY(bool asking READ asking NOTIFY askingChanged)
    Q_PROPERTY(QString questionTitle READ questionTitle CONSTANT)
    Q_PROPERTY(QString questionText READ questionText CONSTANT)

public:
    using Opener = std::function<void(const QUrl &)>;
    using Action = std::function<void()>;

    // Opens links with the desktop's default application.
    explicit CallJoiner(QObject *parent = nullptr);
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // Only web links are handed to the desktop: an invite's link could otherwise start any
    // handler the desktop knows (a local file, a script).
    [[nodiscard]] static bool isCallLink(const QUrl &url);

    // A refused link opens nothing and asks nothing. Without automatic recording opens `url`,
    // then runs `openNote`; with it asks first. A new call replaces a question still open.
    void joinCall(const QUrl &url, bool autoRecord, Action record, Action openNote = {});
    // The same from QML, with functions as the actions (openNote may be undefined).
    Q_INVOKABLE void join(const QString &url, bool autoRecord, const QJSValue &record, const QJSValue &openNote);

    [[nodiscard]] bool asking() const { return m_asking; }
    // The alert's three answers: "Entra e registra" and "Entra senza registrare" open the link,
    // then run their action; "Annulla" does nothing.
    Q_INVOKABLE void recordToo();
    Q_INVOKABLE void joinOnly();
    Q_INVOKABLE void cancel();

    [[nodiscard]] static QString questionTitle();
    [[nodiscard]] static QString questionText();

Q_SIGNALS:
    void askingChanged();

private:
    void finish(bool enter, const Action &action);

    Opener m_opener;
    bool m_asking = false;
    QUrl m_url;
    Action m_record;
    Action m_openNote;
};
