#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The send rule of the question bar: the bar works and the question is not only spaces.
class AskInputBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)

public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool canSend() const { return sendable(m_enabled, m_text); }

    // Spaces, tabs and the other space separators are trimmed; line breaks are not.
    [[nodiscard]] static bool sendable(bool enabled, const QString &text);

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    bool m_enabled = true;
};
