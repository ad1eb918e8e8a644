/*
 * Builds small meeting folders under a temporary path and asks three questions of them: does a
 * folder already hold a recording, which folder of a list is the first without one, and which
 * audio file would be played. The functions under test get nothing but paths, so each case is
 * described completely by the files it writes. The first test fixes the rule for a single folder,
 * and the second relies on it when it picks its busy and free folders.
 */
#include "Core/store/RecordingGuard.h"

#include "Core/store/MeetingAudio.h"
#include "tests/support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class RecordingGuardTest : public NorvaneTest
{
};

// Audio files count by being there, even with no bytes in them, while text must hold something
// other than whitespace and be readable as UTF-8. Raw tracks count by size and the metadata by a
// numeric duration above zero.
TEST_F(RecordingGuardTest, WhatCountsAsARecording)
{
    struct Case {
        const char *name;
        QMap<QString, QByteArray> files;
        bool holds;
    };
    const QString t = QStringLiteral("transcript.txt");
    const QString n = QStringLiteral("notes.md");
    const QString s = QStringLiteral("system.wav");
    const QString m = QStringLiteral("mic.wav");
    const QString meta = QStringLiteral("meta.json");
    // The size limit is inclusive: 999,999 bytes of system.wav or mic.wav do not count, 1,000,000
    // do. The bytes are all zero, so silence of that length is a recording too.
    const Case cases[] = {
        {"empty folder", {}, false},
        {"side files only",
            {{QStringLiteral("mynotes.md"), "appunti"},
                {QStringLiteral("moments.json"), "[]"},
                {QStringLiteral("attachments/a.pdf"), "x"}},
            false},
        {"empty mix", {{QStringLiteral("mixed_16k.wav"), ""}}, true},
        {"compressed audio", {{QStringLiteral("audio.m4a"), "x"}}, true},
        {"blank transcript", {{t, " \n\n\t "}}, false},
        {"transcript", {{t, "\nciao\n"}}, true},
        {"blank notes", {{n, "\n   \n"}}, false},
        {"notes", {{n, "# Nota"}}, true},
        {"notes not UTF-8", {{n, "\xff\xfe"}}, false},
        {"system just short", {{s, QByteArray(999'999, '\0')}}, false},
        {"system long enough", {{s, QByteArray(1'000'000, '\0')}}, true},
        {"mic just short", {{m, QByteArray(999'999, '\0')}}, false},
        {"mic long enough", {{m, QByteArray(1'000'000, '\0')}}, true},
        {"duration 0", {{meta, R"({"duration":0})"}}, false},
        {"negative duration", {{meta, R"({"duration":-3})"}}, false},
        {"duration as text", {{meta, R"({"duration":"12"})"}}, false},
        {"half a second", {{meta, R"({"duration":0.5})"}}, true},
        {"meta array", {{meta, R"([{"duration":5}])"}}, false},
        {"meta malformed", {{meta, R"({"duration":5)"}}, false},
    };
    int i = 0;
    // The running index names a new folder for each case, so files of one case cannot decide the
    // next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = makeMeetingFolder(tempPath(QStringLiteral("root")), QString::number(i++), c.files);
        EXPECT_EQ(RecordingGuard::holdsRecording(folder), c.holds);
    }
    // A path that does not exist holds no recording, which is an answer and not an error.
    EXPECT_FALSE(RecordingGuard::holdsRecording(tempPath(QStringLiteral("manca"))));
}

TEST_F(RecordingGuardTest, FirstFreeFolder)
{
    const QString root = tempPath(QStringLiteral("root"));
    const QString busy1 = makeMeetingFolder(root, QStringLiteral("a"), {{QStringLiteral("audio.m4a"), "x"}});
    const QString busy2 = makeMeetingFolder(root, QStringLiteral("b"), {{QStringLiteral("notes.md"), "x"}});
    const QString free1 = makeMeetingFolder(root, QStringLiteral("c"));
    const QString free2 = makeMeetingFolder(root, QStringLiteral("d"));
    EXPECT_EQ(RecordingGuard::firstFree({}), std::nullopt);
    // The order of the list decides: busy1 is passed over, and free1 is taken before free2 though
    // both are free.
    EXPECT_EQ(RecordingGuard::firstFree({busy1, free1, free2}), free1);
    EXPECT_EQ(RecordingGuard::firstFree({busy1, busy2}), std::nullopt);
}

TEST_F(RecordingGuardTest, PlayableAudioPrefersTheMix)
{
    const QString root = tempPath(QStringLiteral("root"));
    const QString both = makeMeetingFolder(root,
        QStringLiteral("a"),
        {{QStringLiteral("audio.m4a"), "x"}, {QStringLiteral("mixed_16k.wav"), ""}});
    const QString m4a = makeMeetingFolder(root, QStringLiteral("b"), {{QStringLiteral("audio.m4a"), "x"}});
    const QString raw = makeMeetingFolder(root, QStringLiteral("c"), {{QStringLiteral("mic.wav"), "x"}});
    // The mix wins although it is empty here and audio.m4a is not, so the choice goes by the
    // file's presence.
    EXPECT_EQ(MeetingAudio::playable(both), both + QStringLiteral("/mixed_16k.wav"));
    EXPECT_EQ(MeetingAudio::playable(m4a), m4a + QStringLiteral("/audio.m4a"));
    // A raw track alone is neither playable nor counted by hasAudio, whatever the guard says of
    // its size.
    EXPECT_EQ(MeetingAudio::playable(raw), std::nullopt);
    EXPECT_TRUE(MeetingAudio::hasAudio(m4a));
    EXPECT_FALSE(MeetingAudio::hasAudio(raw));
}

} // namespace
