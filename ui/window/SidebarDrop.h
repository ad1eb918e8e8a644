#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class SidebarContext;

// Dragging rows of the sidebar and dropping on its projects and on "Registrazioni": the text a
// drag carries, the drag and pointer state it keeps in the window's fields while it runs, and
// what a drop does. The text is plain so that a drop from another application is read by the
// same rule: "norvane-folder:" and a project name, anything else a meeting id.
class SidebarDrop : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    static constexpr QStringView projectPrefix = u"norvane-folder:";

    struct Payload {
        enum class Kind { meeting, project };
        Kind kind = Kind::meeting;
        QString name; // the meeting id or the project name, exactly as dragged

        friend bool operator==(const Payload &, const Payload &) = default;
    };

    [[nodiscard]] static QString forMeeting(const QString &meetingID);
    [[nodiscard]] static QString forProject(const QString &name);
    // The prefix is matched case-sensitively at the very start; the rest is the name, untouched.
    [[nodiscard]] static Payload parse(const QString &text);

    explicit SidebarDrop(const SidebarContext &context, QObject *parent = nullptr);

    // A project's handle shows while the pointer is over its row.
    Q_INVOKABLE void hoverProject(const QString &project, bool inside);
    Q_INVOKABLE void targetProject(const QString &project, bool targeted);
    Q_INVOKABLE void targetRoot(bool targeted);
    // The text a drag carries; starting one sets or clears the dragged project.
    Q_INVOKABLE QString startMeetingDrag(const QString &meetingID);
    Q_INVOKABLE QString startProjectDrag(const QString &project);
    // A drop of `text` on a project (empty `project`: on "Registrazioni"). False, and nothing
    // happens, when the drop carries no text; otherwise true at once, and the text is acted on
    // in the next turn of the event loop, only when it names a meeting or project the store holds.
    Q_INVOKABLE bool receive(const QString &text, const QString &project, bool hasText = true);

private:
    void handle(const QString &text, const std::optional<QString> &project);

    const SidebarContext &m_context;
};
