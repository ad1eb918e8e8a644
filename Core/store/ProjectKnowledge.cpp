#include "Core/store/ProjectKnowledge.h"

#include "Core/base/DateText.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/store/ActionLine.h"
#include "Core/store/ProfileView.h"
#include "Core/store/StoreServices.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// Adds a proper name when it is 2 to 40 characters long and not yet present in folded form.
struct NameList {
    QStringList names;
    QSet<QString> folded;

    bool skipGeneric = false;

    bool add(const QString &name)
    {
        const QString trimmed = TextKit::trimSpacesAndTabs(name);
        const int length = TextKit::graphemeCount(trimmed);
        if (length < 2 || length > 40)
            return false;
        if (skipGeneric && ActionLine::isGenericOwnerLabel(trimmed))
            return false;
        const QString key = TextKit::fold(trimmed);
        if (folded.contains(key))
            return false;
        folded.insert(key);
        names.append(trimmed);
        return true;
    }
};

} // namespace

ProjectKnowledge::ProjectKnowledge(const StoreServices &services,
    MeetingsIn meetingsIn,
    Published<DecisionItem> decisions,
    Published<ActionItem> actions)
    : m_services(services)
    , m_meetingsIn(std::move(meetingsIn))
    , m_decisions(std::move(decisions))
    , m_actions(std::move(actions))
{
}

StoreResult ProjectKnowledge::saveDictionary(const QString &project, const QStringList &terms)
{
    if (!ProjectFiles::saveDictionary(project, terms))
        return std::unexpected(StoreError::notSaved());
    return {};
}

void ProjectKnowledge::saveSynthesis(const QString &project, const QString &text, const QString &sig)
{
    ProjectFiles::saveSynthesis(project, text, sig);
}

void ProjectKnowledge::migrateSynthesisToFileIfNeeded()
{
    ProjectFiles::migrateSynthesisToFileIfNeeded();
}

QStringList ProjectKnowledge::knownNames(const std::optional<QString> &forFolder) const
{
    NameList list;
    if (forFolder && !forFolder->isEmpty()) {
        for (const QString &term : ProjectFiles::readDictionary().value(*forFolder))
            list.add(term);
    }
    for (const QString &name : autoKnownNames(forFolder))
        list.add(name);
    return list.names.mid(0, 40);
}

QStringList ProjectKnowledge::autoKnownNames(const std::optional<QString> &forFolder) const
{
    NameList list;
    list.skipGeneric = true;
    if (m_services.profile) {
        const QString me = TextKit::trimWhitespaceAndNewlines(m_services.profile->name());
        if (!me.isEmpty())
            list.add(me);
    }
    if (!forFolder || forFolder->isEmpty())
        return list.names;
    // The action list holds every to-do of the notes already parsed, in the meetings' order,
    // "notes.md" before "mynotes.md": reading the project's notes again would cost a file read
    // per meeting on every call.
    for (const ActionItem &item : m_actions()) {
        if (item.folderName == *forFolder) {
            for (const QString &owner : item.owners)
                list.add(owner);
        }
    }
    return list.names;
}

ProjectKnowledge::ProjectDigest ProjectKnowledge::projectDigest(const QString &folder) const
{
    QList<Meeting> meetings = m_meetingsIn(folder);
    std::stable_sort(meetings.begin(), meetings.end(), [](const Meeting &a, const Meeting &b) {
        return a.date > b.date;
    });

    ProjectDigest digest;
    digest.context = QStringLiteral("Riunioni:\n");
    for (const Meeting &meeting : std::as_const(meetings)) {
        digest.context += QStringLiteral("- ") + meeting.title + QStringLiteral(" (")
            + DateText::format(meeting.date, QStringLiteral("d MMM yyyy")) + QStringLiteral(")\n");
    }
    QSet<QString> ids;
    for (const Meeting &meeting : std::as_const(meetings))
        ids.insert(meeting.id);
    qsizetype decisions = 0;
    for (const DecisionItem &decision : m_decisions()) {
        if (!ids.contains(decision.meetingID))
            continue;
        if (decisions++ == 0)
            digest.context += QStringLiteral("\nDecisioni prese:\n");
        digest.context += QStringLiteral("- ") + decision.text + u'\n';
    }
    qsizetype openActions = 0;
    for (const ActionItem &action : m_actions()) {
        if (action.done || !ids.contains(action.meetingID))
            continue;
        if (openActions++ == 0)
            digest.context += QStringLiteral("\nAzioni ancora aperte:\n");
        digest.context += QStringLiteral("- ") + MarkdownText::plain(action.text) + u'\n';
    }

    for (const Meeting &meeting : std::as_const(meetings)) {
        digest.sig += meeting.id;
        const QFileInfo notes(meeting.folder + QStringLiteral("/notes.md"));
        if (notes.exists())
            digest.sig += u':' + QString::number(notes.lastModified().toSecsSinceEpoch());
        digest.sig += u'|';
    }
    digest.sig += u'd' + QString::number(decisions) + u'a' + QString::number(openActions);
    return digest;
}
