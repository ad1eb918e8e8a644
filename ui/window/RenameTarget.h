#pragma once

#include "Core/store/Meeting.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// What the rename sheet renames: a meeting or a project. None while the sheet is closed.
class RenameTarget
{
    Q_GADGET
    QML_VALUE_TYPE(renameTarget)
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString meetingID READ meetingID CONSTANT)
    Q_PROPERTY(QString folderName READ folderName CONSTANT)
    Q_PROPERTY(QString currentName READ currentName CONSTANT)

public:
    enum class Kind {
        none,
        meeting,
        folder,
    };
    Q_ENUM(Kind)

    RenameTarget() = default;
    static RenameTarget forMeeting(const Meeting &meeting);
    static RenameTarget forFolder(const QString &name);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isNone() const { return m_kind == Kind::none; }
    // "m-" and the meeting's id, or "f-" and the project name; empty for none.
    [[nodiscard]] QString id() const;
    [[nodiscard]] const Meeting &meeting() const { return m_meeting; }
    [[nodiscard]] QString meetingID() const { return m_meeting.id; }
    [[nodiscard]] QString folderName() const { return m_folder; }
    // The meeting's title or the project's name.
    [[nodiscard]] QString currentName() const;

    friend bool operator==(const RenameTarget &, const RenameTarget &) = default;

private:
    Kind m_kind = Kind::none;
    Meeting m_meeting;
    QString m_folder;
};
