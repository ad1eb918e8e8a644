#pragma once

#include <QString>
#include <QUuid>

// One question about a meeting and the AI's answer (empty while pending).
struct QAPair {
    QUuid id = QUuid::createUuid(); // identity within the running program; never stored
    QString question;
    QString answer;

    friend bool operator==(const QAPair &, const QAPair &) = default;
};
