/*
 * Collects the names and the digest that describe one project, and passes dictionary and synthesis
 * storage on to ProjectFiles. Candidate names go through one filter that trims them, bounds their
 * length and drops repeats, so the order in which sources are added decides which spelling stays.
 * The member overloads fetch meetings and published lists through the stored callbacks, then hand
 * them to static overloads that use only their arguments and the notes on disk. The digest's text
 * and signature are built from the same filtered lists, so they agree on what belongs to the
 * project.
 */
#include "Core/store/ProjectKnowledge.h"

#include "Core/base/DateText.h"
#include "Core/base/FileIO.h"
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

    // Off by default, so a dictionary term may be a generic label; autoKnownNames turns it on for
    // the user's name and the owners.
    bool skipGeneric = false;

    bool add(const QString &name)
    {
        const QString trimmed = TextKit::trimSpacesAndTabs(name);
        // Measured after trimming, so a single letter between spaces counts as 1 and is refused.
        const int length = TextKit::graphemeCount(trimmed);
        if (length < 2 || length > 40)
            return false;
        if (skipGeneric && ActionLine::isGenericOwnerLabel(trimmed))
            return false;
        const QString key = TextKit::fold(trimmed);
        if (folded.contains(key))
            return false;
        // The folded form serves only to detect repeats. The list keeps the trimmed spelling that
        // came first.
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

// Dictionary terms are added first, so a term wins over an automatic name that folds alike and is
// cut last by the limit: 35 terms and 10 further names make 45, and the last five names fall away.
// With no folder, or an empty one, only the automatic names remain.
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
    const QString me = m_services.profile ? m_services.profile->name() : QString();
    // Without a project there are no owners to look up, so the result holds at most the user's own
    // name, and nothing when there is no profile.
    if (!forFolder || forFolder->isEmpty())
        return autoKnownNames(me, {});
    // The owners of the actions the store already parsed, in its order (newest meeting first,
    // "notes.md" before "mynotes.md"): no note is read again.
    QSet<QString> ids;
    for (const Meeting &meeting : m_meetingsIn(*forFolder))
        ids.insert(meeting.id);
    QStringList owners;
    QSet<QString> seen;
    // Points into the list that m_actions() returns by reference, so that list must not change
    // while the loop runs.
    const QString *lastMeeting = nullptr;
    bool inProject = false;
    for (const ActionItem &action : m_actions()) {
        // The list runs meeting by meeting: one look-up per run.
        if (!lastMeeting || action.meetingID != *lastMeeting) {
            lastMeeting = &action.meetingID;
            inProject = ids.contains(action.meetingID);
        }
        if (!inProject)
            continue;
        for (const QString &owner : action.owners) {
            // A name met before was kept or refused then, and would be again.
            if (!seen.contains(owner)) {
                seen.insert(owner);
                owners.append(owner);
            }
        }
    }
    return autoKnownNames(me, owners);
}

// The user's name goes in first, so an owner that folds to the same key is dropped rather than
// listed twice. The result is not cut to a maximum here; knownNames does that.
QStringList ProjectKnowledge::autoKnownNames(const QString &me, const QStringList &owners)
{
    NameList list;
    list.skipGeneric = true;
    const QString trimmed = TextKit::trimWhitespaceAndNewlines(me);
    if (!trimmed.isEmpty())
        list.add(trimmed);
    for (const QString &owner : owners)
        list.add(owner);
    return list.names;
}

ProjectKnowledge::ProjectDigest ProjectKnowledge::projectDigest(const QString &folder) const
{
    return projectDigest(m_meetingsIn(folder), m_decisions(), m_actions());
}

ProjectKnowledge::ProjectDigest ProjectKnowledge::projectDigest(
    QList<Meeting> meetings, const QList<DecisionItem> &decisions, const QList<ActionItem> &actions)
{
    // The list is taken by value because it is reordered here. The sort is stable, so meetings
    // with the same date keep the caller's order, and both the text and the signature come out the
    // same for the same input.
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
    qsizetype decisionCount = 0;
    for (const DecisionItem &decision : decisions) {
        if (!ids.contains(decision.meetingID))
            continue;
        // The heading is written just before the first match, so a project without decisions gets
        // no empty section. The count goes on into the signature.
        if (decisionCount++ == 0)
            digest.context += QStringLiteral("\nDecisioni prese:\n");
        digest.context += QStringLiteral("- ") + decision.text + u'\n';
    }
    qsizetype openCount = 0;
    for (const ActionItem &action : actions) {
        // Finished actions are left out of both the text and the count, so ticking one off changes
        // the signature.
        if (action.done || !ids.contains(action.meetingID))
            continue;
        if (openCount++ == 0)
            digest.context += QStringLiteral("\nAzioni ancora aperte:\n");
        digest.context += QStringLiteral("- ") + MarkdownText::plain(action.text) + u'\n';
    }

    // Meeting m1 with a note modified at second 1700000000 and m2 without a note, with 3 decisions
    // and 2 open actions, give "m1:1700000000|m2|d3a2". Changing this format makes signatures
    // stored earlier differ from new ones.
    for (const Meeting &meeting : std::as_const(meetings)) {
        digest.sig += meeting.id;
        const QFileInfo notes(meeting.folder + QStringLiteral("/notes.md"));
        if (notes.exists())
            digest.sig += u':' + QString::number(notes.lastModified().toSecsSinceEpoch());
        digest.sig += u'|';
    }
    digest.sig += u'd' + QString::number(decisionCount) + u'a' + QString::number(openCount);
    return digest;
}
