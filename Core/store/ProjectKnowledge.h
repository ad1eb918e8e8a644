#pragma once

#include "Core/store/ActionItem.h"
#include "Core/store/DecisionItem.h"
#include "Core/store/Meeting.h"
#include "Core/store/ProjectFiles.h"
#include "Core/store/StoreError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct StoreServices;

// What the AI features know of a project: its dictionary of names ("_dictionary.json"), the
// names found in its notes, and the digest its synthesis ("_synthesis.json") is written from.
// It keeps nothing in memory: the files, the meetings and the published lists are read as they
// stand. Main thread only.
class ProjectKnowledge
{
public:
    using ProjectSynthesis = ProjectFiles::ProjectSynthesis;
    struct ProjectDigest {
        QString context;
        QString sig;
    };
    // The meetings of a project, newest first.
    using MeetingsIn = std::function<QList<Meeting>(const QString &project)>;
    template <typename T> using Published = std::function<const QList<T> &()>;

    // The services are read at each call, so a later setServices() of the store is seen.
    ProjectKnowledge(const StoreServices &services,
        MeetingsIn meetingsIn,
        Published<DecisionItem> decisions,
        Published<ActionItem> actions);

    // Stores the cleaned terms under the project, or removes its key when none remain; notSaved
    // (the file as it was) when the file is damaged or could not be written.
    [[nodiscard]] static StoreResult saveDictionary(const QString &project, const QStringList &terms);
    // Errors are ignored; a damaged file is left as it is (logged).
    static void saveSynthesis(const QString &project, const QString &text, const QString &sig);
    static void migrateSynthesisToFileIfNeeded();

    // The dictionary's terms, then the names found automatically; at most 40.
    QStringList knownNames(const std::optional<QString> &forFolder) const;
    // The user's own name, then the owners of the actions in the project's notes.
    // The same from the owners of the project's actions as the store lists them, the user's own
    // name first: it reads no state of the store's, so it may run on a worker.
    static QStringList autoKnownNames(const QString &me, const QStringList &owners);
    QStringList autoKnownNames(const std::optional<QString> &forFolder) const;
    // The project's meetings, decisions and open actions, and a signature that changes when
    // a meeting joins or leaves, its AI note is rewritten, or those counts change.
    ProjectDigest projectDigest(const QString &folder) const;
    // The same from copies of the lists (a project's meetings, every decision and action): it
    // reads no state of the store's and stats each meeting's note, so it may run on a worker.
    static ProjectDigest projectDigest(
        QList<Meeting> meetings, const QList<DecisionItem> &decisions, const QList<ActionItem> &actions);

private:
    const StoreServices &m_services;
    MeetingsIn m_meetingsIn;
    Published<DecisionItem> m_decisions;
    Published<ActionItem> m_actions;
};
