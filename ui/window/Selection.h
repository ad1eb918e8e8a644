#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the detail column of the main window shows: a section, a project or a meeting.
// Equal when the kind is the same and, for a project or a meeting, the names match exactly.
class Selection
{
    Q_GADGET
    QML_VALUE_TYPE(selection)
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString payload READ payload CONSTANT)

public:
    // In declaration order; only folder and meeting carry a payload.
    enum class Kind {
        home,
        askAll,
        taccuino,
        actions,
        decisions,
        people,
        analytics,
        compare,
        shared,
        trash,
        folder,
        meeting,
    };
    Q_ENUM(Kind)

    Selection() = default;
    // A section; folder and meeting need their name, so they fall back to home here.
    static Selection section(Kind kind);
    static Selection folder(const QString &name);
    static Selection meeting(const QString &id);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The project name or the meeting id; empty for the sections.
    [[nodiscard]] QString payload() const { return m_payload; }
    [[nodiscard]] bool isMeeting() const { return m_kind == Kind::meeting; }
    [[nodiscard]] static bool hasPayload(Kind kind) { return kind == Kind::folder || kind == Kind::meeting; }

    // The kind's name ("home", "meeting", …), as QML compares it; home for an unknown name.
    [[nodiscard]] static QString kindName(Kind kind);
    [[nodiscard]] static std::optional<Kind> kindNamed(const QString &name);

    // For logs and test failures: "home", "meeting(2026-03-01_09-00-00)".
    [[nodiscard]] QString debugText() const;

    friend bool operator==(const Selection &, const Selection &) = default;

private:
    Selection(Kind kind, QString payload);

    Kind m_kind = Kind::home;
    QString m_payload;
};

size_t qHash(const Selection &selection, size_t seed = 0) noexcept;
