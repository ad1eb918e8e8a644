#pragma once

#include <QString>

// The text a sidebar drag carries, as plain text so that a drop from another application is
// read by the same rule: "norvane-folder:" and a project name, anything else a meeting id.
namespace SidebarDrop {

inline constexpr QStringView projectPrefix = u"norvane-folder:";

struct Payload {
    enum class Kind { meeting, project };
    Kind kind = Kind::meeting;
    QString name; // the meeting id or the project name, exactly as dragged

    friend bool operator==(const Payload &, const Payload &) = default;
};

[[nodiscard]] QString forMeeting(const QString &meetingID);
[[nodiscard]] QString forProject(const QString &name);
// The prefix is matched case-sensitively at the very start; the rest is the name, untouched.
[[nodiscard]] Payload parse(const QString &text);

} // namespace SidebarDrop
