#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The feedback question's sheet: the typed answer, declining, and sending it through the mail
// client. Either way the question is never asked again.
class HowsItGoingModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString answer READ answer WRITE setAnswer NOTIFY answerChanged)

public:
    explicit HowsItGoingModel(QObject *parent = nullptr);

    [[nodiscard]] QString answer() const { return m_answer; }
    void setAnswer(const QString &answer);

    Q_INVOKABLE void decline();
    Q_INVOKABLE void send();

Q_SIGNALS:
    void answerChanged();
    void closeRequested();

private:
    void markAsked();

    QString m_answer;
};
