#pragma once

#include <QObject>
#include <QString>

// A selectable model: the id sent to the provider and the label of the model picker.
struct AIModel {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString label MEMBER label)

public:
    QString id;
    QString label;

    friend bool operator==(const AIModel &, const AIModel &) = default;

    // Ids reach us from provider lists, the defaults and settings backups, and end up in
    // request bodies and URL paths: only a plain token is accepted (no "/", "?", "#",
    // "%", "\", white space or control characters, not "." or "..", at most 200 units).
    [[nodiscard]] static bool isValidID(const QString &id);
};
