/*
 * Checks how the conflict marks kept in Defaults reach the banners of an open meeting page, and
 * how acknowledging a banner writes the remaining marks back. Each test seeds the two lists,
 * builds a SyncConflicts over them and hands its address to the fixture before opening a page.
 * Pages opened this way share that one set, so a change made through one page shows on another.
 */
#include "tests/ui/detail/PageFixture.h"

#include "Core/base/Defaults.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kA = QStringLiteral("2026-03-02_09-00-00");
const QString kB = QStringLiteral("2026-03-03_09-00-00");
const QByteArray kConflictNote = "# Nota\n<<<<<<< questo computer\nuno\n=======\ndue\n>>>>>>> altro computer\n";

class ConflictBannersTest : public PageTest
{
protected:
    QString defaultsFile() const { return tempPath(u"defaults.json"_qs); }
};

} // namespace

TEST_F(ConflictBannersTest, BannersFollowTheSetsAndAcknowledgingClearsOnlyThisMeeting)
{
    meeting(kA, {{"notes.md", kConflictNote}});
    meeting(kB, {{"notes.md", "# Altra"}});
    Defaults defaults(defaultsFile());
    (void)defaults.set(u"syncConflicts"_qs, QVariantList{kA, kB});
    (void)defaults.set(u"syncAttachmentConflicts"_qs, QVariantList{kA});
    SyncConflicts sets(defaults);
    conflicts = &sets;

    auto a = open(kA);
    auto b = open(kB);
    struct Case {
        const MeetingDetailViewModel *page;
        bool note;
        bool attachment;
    };
    // kA is in both lists and kB only in the first, so the expected pairs are true/true and
    // true/false.
    for (const Case &c : {Case{a.get(), true, true}, Case{b.get(), true, false}}) {
        EXPECT_EQ(c.page->banners()->showsConflict(), c.note) << c.page->meetingID().toStdString();
        EXPECT_EQ(c.page->banners()->showsAttachmentConflict(), c.attachment) << c.page->meetingID().toStdString();
    }

    QSignalSpy changed(a->banners(), &ConflictBanners::changed);
    a->banners()->acknowledgeConflict();
    EXPECT_FALSE(a->banners()->showsConflict());
    EXPECT_TRUE(a->banners()->showsAttachmentConflict());
    EXPECT_TRUE(b->banners()->showsConflict());
    EXPECT_GE(changed.size(), 1);
    a->banners()->acknowledgeAttachmentConflict();
    EXPECT_FALSE(a->banners()->showsAttachmentConflict());
    EXPECT_EQ(disk(kA, u"notes.md"_qs), QString::fromUtf8(kConflictNote)); // the blocks stay for the user

    // What is left was written back, and a new instance reads it.
    EXPECT_EQ(defaults.stringArray(u"syncConflicts"_qs), QStringList{kB});
    EXPECT_EQ(defaults.stringArray(u"syncAttachmentConflicts"_qs), QStringList());
    // A second Defaults on the same path, so that the marks come from the file and not from the
    // first object.
    Defaults again(defaultsFile());
    SyncConflicts reread(again);
    EXPECT_EQ(reread.conflicted(), QSet<QString>{kB});
    EXPECT_TRUE(reread.attachmentConflicted().isEmpty());

    // The page turned to another meeting: its banners follow that meeting's marks.
    changed.clear();
    // Both pages now stand on kB, so acknowledging through one must clear the banner of the other.
    a->setMeetingID(kB);
    EXPECT_GE(changed.size(), 1);
    EXPECT_TRUE(a->banners()->showsConflict());
    a->banners()->acknowledgeConflict();
    EXPECT_FALSE(b->banners()->showsConflict());
    // The set is a local and dies before the fixture does, so the fixture must not keep its
    // address. The pages are declared after the set and are destroyed before it.
    conflicts = nullptr;
}

TEST_F(ConflictBannersTest, AMarkShowsTheBannerAtOnceAndAValueOfAnotherTypeReadsAsNone)
{
    meeting(kA, {{"notes.md", "# Nota"}});
    // A string where a list belongs, and a list of numbers where meeting ids belong: both must
    // read as no marks.
    Defaults defaults(defaultsFile());
    (void)defaults.set(u"syncConflicts"_qs, u"non una lista"_qs);
    (void)defaults.set(u"syncAttachmentConflicts"_qs, QVariantList{1, 2});
    SyncConflicts sets(defaults);
    EXPECT_TRUE(sets.conflicted().isEmpty());
    EXPECT_TRUE(sets.attachmentConflicted().isEmpty());
    conflicts = &sets;
    auto page = open(kA);
    EXPECT_FALSE(page->banners()->showsConflict());
    // No events are processed between the mark and the check, so the banner has to follow within
    // the call itself.
    sets.markAttachmentConflict(kA);
    EXPECT_TRUE(page->banners()->showsAttachmentConflict());
    // The new mark replaces the unusable numbers instead of joining them.
    EXPECT_EQ(defaults.stringArray(u"syncAttachmentConflicts"_qs), QStringList{kA});
    conflicts = nullptr;
}
