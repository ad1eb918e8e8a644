#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Whether the what's-new sheet is due after an update to a new series, and its lines. Neither
// line applies on this system: it has no system speech engine, and its transcriber never had the
// older, less precise model the second line tells about. So the sheet stays away and every
// start records the running version, until a line of this system's own comes.
class WhatsNew : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList highlights READ highlights CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QUrl changelogURL READ changelogURL CONSTANT)

public:
    [[nodiscard]] static QStringList highlights();
    // May store the running version under "lastSeenVersion".
    [[nodiscard]] static bool shouldShow();
    // The first two numbers: "1.52" of "1.52.3".
    [[nodiscard]] static QString series(const QString &version);
    // The sheet closed: the running version is seen.
    Q_INVOKABLE static void markSeen();

    [[nodiscard]] static QString version();
    // "/en/changelog" for an English interface, "/changelog" otherwise, on the maker's site.
    [[nodiscard]] static QUrl changelogURL();
    [[nodiscard]] static QUrl changelogURL(const QString &resolvedCode);

    static WhatsNew *create(QQmlEngine *, QJSEngine *) { return new WhatsNew; }
};
