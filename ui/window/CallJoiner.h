#pragma once

#include <QJSValue>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Joins a call: opens its link at once and, with automatic recording on, then asks whether to
// record it. The question is a published flag the window shows as a non-modal alert, so
// nothing waits in a nested event loop and the call is never held up by it.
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

    // Opens `url` (a refused link opens nothing and asks nothing); without automatic recording
    // then runs `openNote`, with it asks first. A new call replaces a question still open.
    void joinCall(const QUrl &url, bool autoRecord, Action record, Action openNote = {});
    // The same from QML, with functions as the actions (openNote may be undefined).
    Q_INVOKABLE void join(const QString &url, bool autoRecord, const QJSValue &record, const QJSValue &openNote);

    [[nodiscard]] bool asking() const { return m_asking; }
    // The alert's three answers: "Entra e registra", "Entra senza registrare", "Annulla".
    Q_INVOKABLE void recordToo();
    Q_INVOKABLE void joinOnly();
    Q_INVOKABLE void cancel();

    [[nodiscard]] static QString questionTitle();
    [[nodiscard]] static QString questionText();

Q_SIGNALS:
    void askingChanged();

private:
    void finish(const Action &action);

    Opener m_opener;
    bool m_asking = false;
    Action m_record;
    Action m_openNote;
};
