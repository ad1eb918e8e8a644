#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The sharing page's two fields, filled once when the window's state is made; only save()
// stores them.
class SharingPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SettingsViewModel")
    Q_PROPERTY(QString endpoint READ endpoint WRITE setEndpoint NOTIFY endpointChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(QString note READ note NOTIFY savedChanged)
    Q_PROPERTY(QString savedText READ savedText NOTIFY savedChanged)

public:
    explicit SharingPageModel(QObject *parent = nullptr);

    [[nodiscard]] QString endpoint() const { return m_endpoint; }
    void setEndpoint(const QString &endpoint);
    [[nodiscard]] QString token() const { return m_token; }
    void setToken(const QString &token);

    // Stores both as typed (the share settings trim them); the fields keep their text.
    Q_INVOKABLE void save();

    // What the page says of sharing in this build: a built-in service that needs nothing, a
    // server of the user's own in use, or none yet and how to set one.
    [[nodiscard]] QString note() const;
    // The outcome of the last save; empty before one.
    [[nodiscard]] QString savedText() const { return m_saved; }

Q_SIGNALS:
    void endpointChanged();
    void tokenChanged();
    void savedChanged();

private:
    QString m_endpoint;
    QString m_token;
    QString m_saved;
};
