/*
 * Checks what is derived from a project's meetings, decisions, actions and dictionary: the list of
 * known names, and the digest with the signature that tells when its sources changed. The fixture
 * reads meetings from real files, while decisions and actions are lists that a test fills by hand.
 * ProjectKnowledge reaches these through callbacks at each call, so one object sees later changes
 * to files, lists and services. The last case covers dictionary saves that fail, both directly and
 * through MeetingStore.
 */
#include "Core/store/ProjectKnowledge.h"

#include "Core/base/Defaults.h"
#include "Core/store/ActionBook.h"
#include "Core/store/ProjectFiles.h"
#include "Core/store/StoreServices.h"
#include "tests/store/FakeStoreServices.h"
#include "tests/store/StoreFixture.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

using Kind = StoreError::Kind;

// A knowledge over the real files of the test's root, with the published lists held here.
class ProjectKnowledgeTest : public StoreTest
{
protected:
    ProjectKnowledge knowledge()
    {
        // The callbacks capture the fixture and the services are read through it later, so the
        // returned object must not outlive the test.
        return ProjectKnowledge(
            m_services,
            [this](const QString &project) {
                // Listing the disk at each call lets a rewritten meta.json show up without
                // building a new object. Project names are compared exactly here, case included.
                QList<Meeting> in = MeetingStore::list(root());
                in.removeIf([&](const Meeting &m) { return m.folderName != project; });
                // Newest first, which is the order the digest prints. The stable sort keeps
                // meetings with equal dates in the order they were listed.
                std::stable_sort(in.begin(), in.end(), [](const Meeting &a, const Meeting &b) {
                    return a.date > b.date;
                });
                return in;
            },
            [this]() -> const QList<DecisionItem> & { return m_decisions; },
            [this]() -> const QList<ActionItem> & { return m_actions; });
    }

    // Builds an open action in the Markdown form from which ActionBook::parse takes the owner: a
    // checkbox, the bold name, an en dash and the text.
    static QString ownerLine(const QString &owner, const QString &text)
    {
        return u"- [ ] **"_qs + owner + u"** \u2013 "_qs + text + u'\n';
    }

    // Not connected to m_services at first, so a test starts without a user profile until it
    // assigns this one.
    std::shared_ptr<FakeUserProfile> m_profile = std::make_shared<FakeUserProfile>();
    StoreServices m_services;
    QList<DecisionItem> m_decisions;
    QList<ActionItem> m_actions;
};

TEST_F(ProjectKnowledgeTest, KnownNamesPutTheDictionaryFirstAndStopAtForty)
{
    QStringList terms;
    for (int i = 0; i < 30; ++i)
        terms.append(QStringLiteral("Termine %1").arg(i));
    ASSERT_TRUE(ProjectKnowledge::saveDictionary(u"P"_qs, terms));
    // Generic labels never become names; a folded repeat of a term is known once.
    QString notes = u"# Riunione\n"_qs + ownerLine(u"TERMINE 3"_qs, u"ancora"_qs)
        + ownerLine(u"tutti"_qs, u"leggere"_qs) + ownerLine(u"Team"_qs, u"rivedere"_qs);
    // Nineteen people, Persona 0 to Persona 18, so that names and terms together exceed the limit
    // of forty.
    for (int i = 0; i < 19; ++i)
        notes += ownerLine(QStringLiteral("Persona %1").arg(i), u"compito"_qs);
    meeting(u"2025-03-03_10-00-00"_qs, {{u"meta.json"_qs, R"({"folder":"P"})"}, {u"notes.md"_qs, notes.toUtf8()}});
    // This meeting has no project, so its owner "Fuori" must not count among the names of P.
    meeting(u"2025-03-04_10-00-00"_qs, {{u"notes.md"_qs, ownerLine(u"Fuori"_qs, u"altrove"_qs).toUtf8()}});
    // The names come from the actions the store parsed, as it publishes them.
    for (const Meeting &m : MeetingStore::list(root()))
        m_actions += ActionBook::parse(m);

    const ProjectKnowledge project = knowledge();
    // "TERMINE 3" and the nineteen people make twenty; "tutti" and "Team" are left out as generic
    // labels.
    EXPECT_EQ(project.autoKnownNames(u"P"_qs).size(), 20) << "no profile name yet";

    // The store's services are read at each call: a profile handed in later is seen.
    m_profile->userName = u"  Marta Rossi "_qs;
    m_services.profile = m_profile;
    // The same object now sees the profile. The user's name is trimmed and put first, which gives
    // twenty-one.
    const QStringList automatic = project.autoKnownNames(u"P"_qs);
    ASSERT_EQ(automatic.size(), 21);
    EXPECT_EQ(automatic.first(), u"Marta Rossi");
    EXPECT_EQ(automatic.at(1), u"TERMINE 3") << "the automatic names do not look at the dictionary";
    EXPECT_EQ(automatic.at(2), u"Persona 0");
    EXPECT_FALSE(automatic.contains(u"tutti"_qs) || automatic.contains(u"Team"_qs));

    const QStringList known = project.knownNames(u"P"_qs);
    // Thirty terms and the user's name make 31. "TERMINE 3" is skipped as a folded repeat of
    // "Termine 3", and the nine places left go to Persona 0 up to Persona 8.
    ASSERT_EQ(known.size(), 40);
    EXPECT_EQ(known.mid(0, 30), terms);
    EXPECT_EQ(known.at(30), u"Marta Rossi");
    EXPECT_EQ(known.last(), u"Persona 8");
    // Without a project only the user's own name is known.
    EXPECT_EQ(project.knownNames(std::nullopt), QStringList{u"Marta Rossi"_qs});
    EXPECT_EQ(project.knownNames(u""_qs), QStringList{u"Marta Rossi"_qs});
}

TEST_F(ProjectKnowledgeTest, TheDigestAndItsSignatureFollowNotesNotTitles)
{
    const QString kickoff = meeting(u"2025-03-03_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"folder":"P","title":"Kickoff"})"}, {u"notes.md"_qs, "# Kickoff\n"}});
    const QString review
        = meeting(u"2025-03-10_10-00-00"_qs, {{u"meta.json"_qs, R"({"folder":"P","title":"Review"})"}});
    meeting(u"2025-03-11_10-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Altro"})"}});
    DecisionItem budget;
    budget.meetingID = u"2025-03-03_10-00-00"_qs;
    budget.text = u"Budget approvato"_qs;
    DecisionItem elsewhere = budget;
    elsewhere.meetingID = u"2025-03-11_10-00-00"_qs;
    elsewhere.text = u"Fuori progetto"_qs;
    // The decision of the other meeting stands first, so the digest has to pick by meeting id and
    // not by position.
    m_decisions = {elsewhere, budget};
    ActionItem done;
    done.meetingID = u"2025-03-10_10-00-00"_qs;
    done.text = u"Fatto"_qs;
    done.done = true;
    m_actions = {done};

    const ProjectKnowledge project = knowledge();
    const ProjectKnowledge::ProjectDigest digest = project.projectDigest(u"P"_qs);
    // The done action yields no section at all: the heading for open actions appears only once
    // there is one to list.
    EXPECT_EQ(digest.context,
        u"Riunioni:\n- Review (10 mar 2025)\n- Kickoff (3 mar 2025)\n\nDecisioni prese:\n- Budget approvato\n"_qs);
    // The signature joins the meetings, newest first, with the modification time of their notes in
    // whole seconds. It ends with the counts of decisions and open actions: one decision and no
    // open action give "d1a0".
    const auto seconds = [](const QString &folder) {
        return QString::number(QFileInfo(folder + u"/notes.md"_qs).lastModified().toSecsSinceEpoch());
    };
    // The meeting without "notes.md" gives its id alone.
    EXPECT_EQ(digest.sig, u"2025-03-10_10-00-00|2025-03-03_10-00-00:"_qs + seconds(kickoff) + u"|d1a0"_qs);

    // A new title changes the context only; an open action and a rewritten note change the signature.
    writeFile(review + u"/meta.json"_qs, R"({"folder":"P","title":"Revisione"})");
    const ProjectKnowledge::ProjectDigest retitled = project.projectDigest(u"P"_qs);
    EXPECT_TRUE(retitled.context.contains(u"- Revisione (10 mar 2025)"));
    EXPECT_EQ(retitled.sig, digest.sig);

    ActionItem open = done;
    open.done = false;
    open.text = u"**Luca** \u2013 Inviare il *preventivo*"_qs;
    m_actions.append(open);
    const ProjectKnowledge::ProjectDigest withAction = project.projectDigest(u"P"_qs);
    // The Markdown marks for bold and italics are stripped from the action's text, and the done
    // action beside it stays out.
    EXPECT_TRUE(withAction.context.endsWith(u"\nAzioni ancora aperte:\n- Luca \u2013 Inviare il preventivo\n"))
        << withAction.context.toStdString();
    EXPECT_TRUE(withAction.sig.endsWith(u"|d1a1"));

    // The signature counts whole seconds, so a change made at once could fall within the same
    // second and go unseen. An hour ahead is sure to differ.
    const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
    QFile notes(kickoff + u"/notes.md"_qs);
    // The file must be open for its time to be set, and ReadWrite does not truncate it, so only
    // the time changes.
    ASSERT_TRUE(notes.open(QIODevice::ReadWrite));
    ASSERT_TRUE(notes.setFileTime(later, QFileDevice::FileModificationTime));
    notes.close();
    EXPECT_NE(project.projectDigest(u"P"_qs).sig, withAction.sig);
}

TEST_F(ProjectKnowledgeTest, ADictionaryThatCannotBeSavedSaysSoAndKeepsTheFile)
{
    ASSERT_TRUE(ProjectKnowledge::saveDictionary(u"Alpha"_qs, {u"ACME"_qs, u"acme"_qs, u"X"_qs, QString(41, u'x')}));
    ASSERT_TRUE(ProjectKnowledge::saveDictionary(u"Beta"_qs, {u"Initech"_qs}));
    EXPECT_EQ(ProjectFiles::readDictionary().value(u"Alpha"_qs), QStringList{u"ACME"_qs});
    ASSERT_TRUE(ProjectKnowledge::saveDictionary(u"Alpha"_qs, {u" "_qs}));
    EXPECT_FALSE(ProjectFiles::readDictionary().contains(u"Alpha"_qs)) << "no valid term removes the project";

    // The closing brace is missing, so the file does not parse. The save must refuse, because
    // writing would lose Beta's terms.
    const QByteArray damaged = R"({"Beta":["Initech")";
    writeFile(ProjectFiles::dictionaryPath(), damaged);
    const StoreResult refused = ProjectKnowledge::saveDictionary(u"Alpha"_qs, {u"ACME"_qs});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::notSaved);
    EXPECT_EQ(readFile(ProjectFiles::dictionaryPath()), damaged);

    // The store tells its observers all the same, and hands the failure on.
    MeetingStore store;
    int heard = 0;
    // Counts the store's notifications; with the store as context object the connection ends when
    // it is destroyed.
    QObject::connect(&store, &MeetingStore::objectWillChange, &store, [&heard] { ++heard; });
    const QString blocker = tempPath(u"blocker"_qs);
    writeFile(blocker, "a file where the root's parent should be");
    // The root now lies beneath a plain file, so its folder cannot be created and the write fails.
    // The store was built before this change and must still follow the new setting.
    Defaults::shared().set(u"recordingsFolder"_qs, QString(blocker + u"/root"_qs));
    const StoreResult unwritten = store.saveProjectDictionary(u"Alpha"_qs, {u"ACME"_qs});
    ASSERT_FALSE(unwritten);
    EXPECT_EQ(unwritten.error().kind, Kind::notSaved);
    EXPECT_TRUE(unwritten.error().title.isEmpty()) << "nothing is shown to the user";
    EXPECT_EQ(heard, 1);
}

} // namespace
