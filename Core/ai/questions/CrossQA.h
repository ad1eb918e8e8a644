#pragma once

#include "Core/store/Meeting.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUuid>

// One question and answer across meetings, with the meetings its context came from.
struct CrossQA {
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QString question MEMBER question)
    Q_PROPERTY(QString answer MEMBER answer)
    Q_PROPERTY(QList<Meeting> sources MEMBER sources)

public:
    QUuid id;
    QString question; // as sent (trimmed)
    QString answer; // empty while the question is being answered
    QList<Meeting> sources;

    // The sources do not take part.
    friend bool operator==(const CrossQA &a, const CrossQA &b)
    {
        return a.id == b.id && a.question == b.question && a.answer == b.answer;
    }
};

Q_DECLARE_METATYPE(CrossQA)
