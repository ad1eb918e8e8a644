/*
 * Checks the lookups made over a loaded library: the meetings and text gathered for a question,
 * the meetings related to a title, and the files attached to a meeting. The first two work on
 * seven small meetings that makeLibrary() writes and reloads, with expected ids read off their
 * subjects and dates. The attachment tests use the newest of them as a place on disk and go
 * through static calls, so no reload is needed between steps.
 */
#include "tests/store/StoreFixture.h"

#include <QFileInfo>

namespace {

class MeetingLookupTest : public StoreTest
{
protected:
    // Seven meetings, newest last by name; each with a note titled after its subject.
    void makeLibrary()
    {
        // The place in this array gives the day: the first subject is 2025-05-01, the last
        // 2025-05-07.
        const char *subjects[] = {"Budget 2025",
            "Roadmap prodotto",
            "Budget marketing",
            "Colloquio Anna",
            "Roadmap Q3",
            "Retrospettiva",
            "Budget marketing finale"};
        // Only the last meeting, i == 6, belongs to an event. The related-meetings test relies on
        // that to see it left out.
        for (int i = 0; i < 7; ++i) {
            const QString id = QStringLiteral("2025-05-0%1_10-00-00").arg(i + 1);
            meeting(id,
                {{QStringLiteral("notes.md"), "# " + QByteArray(subjects[i]) + "\n\nTesto " + QByteArray::number(i)},
                    {QStringLiteral("meta.json"), i == 6 ? R"({"eventId":"ev-1"})" : "{}"}});
        }
        m_store.reload();
        // A failed ASSERT here leaves this helper only; the calling test still goes on.
        ASSERT_EQ(m_store.meetings().size(), 7);
    }

    static QStringList ids(const QList<Meeting> &meetings)
    {
        QStringList out;
        for (const Meeting &m : meetings)
            out << m.id;
        return out;
    }

    MeetingStore m_store;
};

TEST_F(MeetingLookupTest, AskContextFollowsTheIndexOrElseTheNewest)
{
    makeLibrary();
    // Stands in for the search index. Its order is not by date, which shows that the answer keeps
    // the index's ranking, and the id the store does not hold has to be passed over.
    m_store.setSearchAny([](const QString &, int) {
        return QStringList{QStringLiteral("2025-05-02_10-00-00"),
            QStringLiteral("not-loaded"),
            QStringLiteral("2025-05-05_10-00-00"),
            QStringLiteral("2025-05-01_10-00-00")};
    });
    MeetingStore::AskContext found = m_store.askContext(QStringLiteral("roadmap"), 5, 200);
    EXPECT_EQ(ids(found.meetings),
        (QStringList{QStringLiteral("2025-05-02_10-00-00"),
            QStringLiteral("2025-05-05_10-00-00"),
            QStringLiteral("2025-05-01_10-00-00")}));
    EXPECT_TRUE(found.context.startsWith(QStringLiteral("### Roadmap prodotto — 02/05/2025\n# Roadmap prodotto")));
    // Three meetings joined leave two separators.
    EXPECT_EQ(found.context.count(QStringLiteral("\n\n---\n\n")), 2);

    // No search set and a search that finds nothing lead to the same fallback: the five newest of
    // the seven, starting from 7 May.
    for (const MeetingStore::SearchAny &search : {MeetingStore::SearchAny(),
             MeetingStore::SearchAny([](const QString &, int) { return std::optional<QStringList>(QStringList()); })}) {
        m_store.setSearchAny(search);
        found = m_store.askContext(QStringLiteral("roadmap"), 5, 10);
        ASSERT_EQ(found.meetings.size(), 5);
        EXPECT_EQ(found.meetings.first().id, QStringLiteral("2025-05-07_10-00-00"));
    }
}

TEST_F(MeetingLookupTest, RelatedMeetingsLeaveOutTheEventAndTheMeeting)
{
    makeLibrary();
    const QStringList related = ids(m_store.relatedMeetings(QStringLiteral("Revisione budget marketing"),
        QStringLiteral("ev-1"),
        QStringLiteral("2025-05-01_10-00-00"),
        5));
    // "Budget 2025" shares one ordinary word only; "Budget marketing finale" is the event's own.
    EXPECT_EQ(related, QStringList{QStringLiteral("2025-05-03_10-00-00")});
    // With nothing to leave out, the meetings of 3 and 7 May both share "budget" and "marketing";
    // the limit of one keeps the newer.
    EXPECT_EQ(ids(m_store.relatedMeetings(QStringLiteral("Revisione budget marketing"), std::nullopt, std::nullopt, 1)),
        QStringList{QStringLiteral("2025-05-07_10-00-00")});
    EXPECT_TRUE(m_store.relatedMeetings(QString(), std::nullopt, std::nullopt, 5).isEmpty());
}

TEST_F(MeetingLookupTest, AttachmentsAreCopiedUnderFreeNames)
{
    makeLibrary();
    const Meeting m = m_store.meetings().first();
    const QString source = tempPath(QStringLiteral("Relazione.pdf"));
    writeFile(source, "%PDF-1.4");
    EXPECT_FALSE(MeetingStore::hasAttachments(m));
    // The same source is added three times, so the second and third copies need another name
    // rather than replacing the first.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(MeetingStore::addAttachment(source, m).kind, MeetingStore::AttachmentResult::Kind::added);
    const QStringList names = MeetingStore::attachments(m);
    ASSERT_EQ(names.size(), 3);
    // A space sorts before a dot, so the numbered copies come ahead of the plain name.
    EXPECT_TRUE(names.at(0).endsWith(u"/Relazione 1.pdf")) << names.at(0).toStdString();
    EXPECT_TRUE(names.at(2).endsWith(u"/Relazione.pdf"));
    EXPECT_TRUE(MeetingStore::removeAttachment(names.at(0)));
    EXPECT_EQ(MeetingStore::attachments(m).size(), 2);
    EXPECT_TRUE(MeetingStore::hasAttachments(m));
}

TEST_F(MeetingLookupTest, RemovingAnAttachmentSaysWhyNothingWasRemoved)
{
    makeLibrary();
    const Meeting m = m_store.meetings().first();
    const QString attachments = m.folder + QStringLiteral("/attachments");
    writeFile(attachments + QStringLiteral("/Relazione.pdf"), "%PDF-1.4");
    writeFile(attachments + QStringLiteral("/Cartella/dentro.txt"), "x");

    struct Case {
        QString path;
        std::optional<StoreError::Kind> error;
    };
    // The order matters: the first case deletes the file that the second then fails to find. The
    // note lies outside the attachments folder and is refused; the subfolder still holds a file,
    // so it is not removed.
    const Case cases[] = {
        {attachments + QStringLiteral("/Relazione.pdf"), std::nullopt},
        {attachments + QStringLiteral("/Relazione.pdf"), StoreError::Kind::notFound},
        {m.folder + QStringLiteral("/notes.md"), StoreError::Kind::refused},
        {attachments + QStringLiteral("/Cartella"), StoreError::Kind::notSaved},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const StoreResult result = MeetingStore::removeAttachment(c.path);
        EXPECT_EQ(result.has_value(), !c.error);
        // The kind is compared only when both sides failed; a mismatch is already reported above,
        // and reading error() of a success would be undefined.
        if (!result && c.error) {
            EXPECT_EQ(result.error().kind, *c.error);
        }
    }
    EXPECT_TRUE(QFileInfo::exists(m.folder + QStringLiteral("/notes.md")));
    // A subfolder is listed as an attachment too.
    EXPECT_EQ(MeetingStore::attachments(m), QStringList{attachments + QStringLiteral("/Cartella")});
}

} // namespace
