#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A project as the last agreed record carried it: the merge base of its name, colour and terms,
// and the signature of its synthesis.
struct ProjectBase {
    QString name;
    std::optional<QString> color; // a colour tag such as "verde"
    QStringList dictionary;
    std::optional<QString> synthesisSig;

    friend bool operator==(const ProjectBase &, const ProjectBase &) = default;

    // Compact JSON: "name", "dictionary", and "color" and "synthesisSig" when present.
    [[nodiscard]] QString json() const;
    // None for an empty text, invalid JSON, or one without "name" or "dictionary".
    [[nodiscard]] static std::optional<ProjectBase> fromJson(const QString &text);
};
