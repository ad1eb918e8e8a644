#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

// One decision bullet of a meeting's AI note: a plain value, compared and hashed over all fields.
struct DecisionItem {
    QString meetingID;
    QString meetingTitle;
    QDateTime meetingDate;
    std::optional<QString> folderName; // the meeting's project
    QString text; // plain text of the bullet
    int line = 0; // 0-based line index in "notes.md"

    // Meeting id "|" line index, made when asked: a kept id would be a string per decision.
    [[nodiscard]] QString id() const;

    friend bool operator==(const DecisionItem &, const DecisionItem &) = default;
};

size_t qHash(const DecisionItem &decision, size_t seed = 0) noexcept;

// Its fields are Qt values that can be moved as bytes: lists of it grow and shift by memmove.
Q_DECLARE_TYPEINFO(DecisionItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(DecisionItem)
