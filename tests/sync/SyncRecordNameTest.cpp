/*
 * Checks how the name of a sync record gives its kind and whether its shape is accepted, and how
 * the names of attachments and audio are derived. It also covers the checks for path components,
 * file names and meeting ids, and the short summary of a note's ticked to-dos. The names and notes
 * to try stand in two tables, each fed to one parameterised test, with a label that is printed
 * when a row fails.
 */
#include "Core/sync/records/SyncRecordName.h"
#include "Core/sync/SyncAttachmentID.h"
#include "Core/sync/SyncEngine.h"

#include <gtest/gtest.h>

namespace {

using Kind = SyncRecordName::Kind;

struct NameCase {
    const char *what;
    QString name;
    Kind kind;
    // Independent of the kind: a malformed name that begins with "prj-" still has the kind project
    // but is not valid.
    bool valid;
};

class RecordNameTest : public ::testing::TestWithParam<NameCase>
{
};

// An id has 36 characters, upper case with dashes; a digest has 32 hex digits, lower case. The
// rows below break one of these rules at a time.
const QString kID = u"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"_qs;
const QString kHex = u"0123456789abcdef0123456789abcdef"_qs;

} // namespace

TEST_P(RecordNameTest, KindAndShape)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(SyncRecordName::kind(c.name), c.kind) << c.what;
    EXPECT_EQ(SyncRecordName::isValid(c.name), c.valid) << c.what;
}

// The prefix decides the kind, and a name with no known prefix is a meeting. "per-att-" and
// "per-aud-" also begin with "per-", so the longer prefixes must win. Two project rows have the
// right length but the wrong shape: 32 hex digits plus "AAAA" make 36, and so do eleven "../" plus
// "xyz" (33 + 3). The limit for a meeting counts UTF-8 bytes, not characters: 127 two-byte letters
// and "aa" are 129 characters but 254 + 2 = 256 bytes, one too many.
INSTANTIATE_TEST_SUITE_P(Names,
    RecordNameTest,
    ::testing::Values(NameCase{"settings", u"settings"_qs, Kind::settings, true},
        NameCase{"settings with a suffix is a meeting id", u"settings2"_qs, Kind::meeting, true},
        NameCase{"project", u"prj-"_qs + kID, Kind::project, true},
        NameCase{"project id in lower case", u"prj-"_qs + kID.toLower(), Kind::project, false},
        NameCase{"project id one short", u"prj-"_qs + kID.chopped(1), Kind::project, false},
        NameCase{
            "project id without dashes", u"prj-"_qs + QString(kID).remove(u'-') + u"AAAA"_qs, Kind::project, false},
        NameCase{"project path escape", u"prj-../../sync-state.dat"_qs, Kind::project, false},
        NameCase{
            "project escape of the right length", u"prj-../../../../../../../../../../../xyz"_qs, Kind::project, false},
        NameCase{"attachment", u"per-att-"_qs + kHex, Kind::attachment, true},
        NameCase{"attachment in upper-case hex", u"per-att-"_qs + kHex.toUpper(), Kind::attachment, false},
        NameCase{"attachment one hex short", u"per-att-"_qs + kHex.chopped(1), Kind::attachment, false},
        NameCase{"audio", u"per-aud-"_qs + kHex, Kind::audio, true},
        NameCase{"audio with a slash", u"per-aud-"_qs + kHex.chopped(2) + u"/x"_qs, Kind::audio, false},
        NameCase{"person", u"per-"_qs + kID, Kind::person, true},
        NameCase{"person with a digest is not a person", u"per-"_qs + kHex, Kind::person, false},
        NameCase{"recorded meeting", u"2025-03-04_10-00-00"_qs, Kind::meeting, true},
        NameCase{"meeting with accents and spaces", u"Riunione però 1"_qs, Kind::meeting, true},
        NameCase{"trash folder", u"_Cestino"_qs, Kind::meeting, false},
        NameCase{"hidden", u".norvane-prova-sync"_qs, Kind::meeting, false},
        NameCase{"dot dot", u".."_qs, Kind::meeting, false},
        NameCase{"empty", QString(), Kind::meeting, false},
        NameCase{"slash", u"a/b"_qs, Kind::meeting, false},
        NameCase{"NUL", u"a"_qs + QChar(0) + u"b"_qs, Kind::meeting, false},
        NameCase{"line feed", u"a\nb"_qs, Kind::meeting, false},
        NameCase{"C1 control", u"a\u0085b"_qs, Kind::meeting, false},
        NameCase{"lone surrogate", u"a"_qs + QChar(0xD800), Kind::meeting, false},
        NameCase{"255 bytes", QString(255, u'a'), Kind::meeting, true},
        NameCase{"256 bytes", QString(256, u'a'), Kind::meeting, false},
        NameCase{"255 bytes of two-byte letters and one more", QString(127, u'è') + u"aa"_qs, Kind::meeting, false}));

TEST(RecordName, AttachmentAndAudioNamesHaveTheirShapeAndDiffer)
{
    const QString meeting = u"2025-03-04_10-00-00"_qs;
    const QString attachment = SyncAttachmentID::recordName(meeting, u"report.pdf"_qs);
    const QString audio = SyncAudioID::recordName(meeting);
    // SHA-256 of "2025-03-04_10-00-00/report.pdf" and of "audio/2025-03-04_10-00-00", first 16 bytes.
    EXPECT_EQ(attachment, u"per-att-"_qs + QString::fromLatin1(QByteArray("986cb4c832ad52a37fabffa6a6048d62")));
    EXPECT_EQ(audio, u"per-aud-"_qs + QString::fromLatin1(QByteArray("c25b4448da6c7537981a125759b1a723")));
    EXPECT_TRUE(SyncRecordName::isValid(attachment));
    EXPECT_TRUE(SyncRecordName::isValid(audio));
    EXPECT_EQ(SyncRecordName::kind(audio), Kind::audio);
    // Both parts go into the digest: another file in the same meeting, or the same file name in
    // another meeting, gives another record.
    EXPECT_NE(SyncAttachmentID::recordName(meeting, u"report 1.pdf"_qs), attachment);
    EXPECT_NE(SyncAttachmentID::recordName(u"2025-03-05_10-00-00"_qs, u"report.pdf"_qs), attachment);
    // An attachment that happens to be called audio.m4a must not land on the record of the
    // meeting's own audio.
    EXPECT_NE(audio, SyncAttachmentID::recordName(meeting, u"audio.m4a"_qs));
}

// The three checks differ in strictness. A leading underscore passes as a path component and as a
// file name but not as a meeting id, and a leading dot is refused for a file name.
TEST(RecordName, StoreComponentsAndFileNames)
{
    EXPECT_TRUE(SyncRecordName::isStoreComponent(u"_meta"_qs));
    EXPECT_TRUE(SyncRecordName::isStoreComponent(u"notes.md"_qs));
    EXPECT_FALSE(SyncRecordName::isStoreComponent(u".."_qs));
    EXPECT_FALSE(SyncRecordName::isStoreComponent(u"prj-../x"_qs));
    EXPECT_TRUE(SyncRecordName::isFileName(u"_bozza.pdf"_qs));
    EXPECT_FALSE(SyncRecordName::isFileName(u".nascosto"_qs));
    EXPECT_FALSE(SyncRecordName::isMeetingID(u"_bozza"_qs));
    // A meeting folder named like another kind never travels as a meeting.
    EXPECT_FALSE(SyncRecordName::isMeetingID(u"prj-riunione"_qs));
    EXPECT_FALSE(SyncRecordName::isMeetingID(u"settings"_qs));
    // The line feed is written out as its code, hex a, so a name cannot break a log line in two.
    EXPECT_EQ(SyncRecordName::forLog(u"a\nb"_qs), u"a\\u{a}b"_qs);
}

namespace {

struct SummaryCase {
    const char *what;
    QString note;
    QString summary;
};

class CheckedSummaryTest : public ::testing::TestWithParam<SummaryCase>
{
};

} // namespace

TEST_P(CheckedSummaryTest, Summarises)
{
    EXPECT_EQ(SyncEngine::checkedSummary(GetParam().note), GetParam().summary) << GetParam().what;
}

// Only a ticked box followed by a space and some text counts, and "∅" stands for a note with none.
// Each item is cut to 24 characters as a reader sees them: the emoji with its skin tone takes four
// UTF-16 units but counts as one, which leaves room for 23 digits. "- [x] \t" is trimmed to "-
// [x]" first, so the space after the box is gone and the line no longer matches.
INSTANTIATE_TEST_SUITE_P(Notes,
    CheckedSummaryTest,
    ::testing::Values(SummaryCase{"no ticked to-dos", u"# Note\n- [ ] aperto\n- punto"_qs, u"∅"_qs},
        SummaryCase{"empty note", QString(), u"∅"_qs},
        SummaryCase{"indented upper-case X", u"  \t- [X] fatto"_qs, u"fatto"_qs},
        SummaryCase{
            "30 characters cut to 24", u"- [x] 123456789012345678901234567890"_qs, u"123456789012345678901234"_qs},
        SummaryCase{"joined in line order", u"- [x] uno\n- [ ] due\n- [x] tre"_qs, u"uno · tre"_qs},
        SummaryCase{"no space after the box", u"- [x]fatto"_qs, u"∅"_qs},
        SummaryCase{"an emoji counts as one character",
            u"- [x] 👍🏽23456789012345678901234567890"_qs,
            u"👍🏽23456789012345678901234"_qs},
        SummaryCase{"trailing spaces trimmed before the test", u"- [x] \t"_qs, u"∅"_qs},
        SummaryCase{"a no-break space indents too", u"testo\n\u00A0- [x] fatto\n- [x]"_qs, u"fatto"_qs}));
