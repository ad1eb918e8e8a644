/*
 * Exercises AudioArchive on folders under a temporary root: making compressed copies beside the
 * WAVs, adding up sizes, and removing the audio of old meetings. The tests build folders with
 * meeting(), move file or folder times back with age(), run the archive and then look at what is
 * left on disk; log lines are gathered in s_lines. The set-up order matters: files are written
 * first and folder times set last, because adding a file to a folder renews the folder's
 * modification time.
 */
#include "Core/audio/AudioArchive.h"

#include "Core/audio/AudioCompressor.h"
#include "Core/audio/AudioProbe.h"
#include "Core/base/Log.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// Sets a file's or folder's modification time, `daysAgo` days back.
void age(const QString &path, double daysAgo)
{
    const qint64 when = QDateTime::currentSecsSinceEpoch() - qint64(daysAgo * 86400);
    // Access and modification time are both set, to whole seconds.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

class AudioArchiveTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_root = tempPath(u"Norvane"_qs);
        s_lines.clear();
        // The sink captures nothing and writes to a static list, so SetUp() must empty it or lines
        // of an earlier test would be counted. The area's prefix is put back in front, giving the
        // "[sync] " the tests compare.
        Log::setSinkForTests([](Log::Area area, const QString &text) { s_lines.append(Log::prefix(area) + text); });
    }
    void TearDown() override
    {
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    // A meeting folder with a tone of `seconds` in "mixed_16k.wav" (none when 0).
    QString meeting(const QString &id, double seconds, const QMap<QString, QByteArray> &files = {}) const
    {
        const QString folder = makeMeetingFolder(m_root, id, files);
        // With 0 seconds a WAV passed in `files` stays as it is, which lets a test supply garbage
        // or a file of an exact size.
        if (seconds > 0)
            AudioTestKit::writeToneWav(wav(folder), PcmFormat::int16(16000, 1), seconds, 440, 0.4);
        return folder;
    }
    static QString wav(const QString &folder) { return folder + u"/mixed_16k.wav"_qs; }
    static QString copy(const QString &folder) { return folder + u"/audio.m4a"_qs; }

    QString m_root;
    static inline QStringList s_lines;
};

} // namespace

TEST_F(AudioArchiveTest, ACopyIsMadeOnlyWhenItIsMissingOrOlderThanTheWav)
{
    const QString folder = meeting(u"2026-01-10_09-00-00"_qs, 2.0);
    QCoro::waitFor(AudioArchive::makeCompressedCopy(folder));
    ASSERT_TRUE(QFileInfo::exists(copy(folder)));
    // The tolerance is just over one AAC frame: 1024 samples at 16 kHz last 0.064 s.
    EXPECT_NEAR(AudioProbe::length(copy(folder))->seconds(), 2.0, 0.07);

    // A current copy is left alone.
    writeFile(copy(folder), QByteArrayLiteral("current copy"));
    // The copy was written just now, so a WAV one day old is older than it. The placeholder bytes
    // would be gone if the copy were made again.
    age(wav(folder), 1);
    QCoro::waitFor(AudioArchive::makeCompressedCopy(folder));
    EXPECT_EQ(readFile(copy(folder)), QByteArrayLiteral("current copy"));

    // A WAV rewritten after the copy gets a new one.
    age(copy(folder), 2);
    // Now the copy is two days old and the WAV one. A readable length afterwards proves that the
    // placeholder text was replaced.
    QCoro::waitFor(AudioArchive::makeCompressedCopy(folder));
    EXPECT_NEAR(AudioProbe::length(copy(folder))->seconds(), 2.0, 0.07);

    // A failed compression is logged and returns normally.
    const QString broken = meeting(u"2026-01-11_09-00-00"_qs, 0, {{u"mixed_16k.wav"_qs, "RIFF garbage"}});
    QCoro::waitFor(AudioArchive::makeCompressedCopy(broken));
    EXPECT_FALSE(QFileInfo::exists(copy(broken)));
    // The list was not emptied since the start of the test, so a single line also means that the
    // three earlier calls logged nothing.
    ASSERT_EQ(s_lines.size(), 1);
    EXPECT_TRUE(s_lines[0].startsWith(u"[sync] audio: compressione non riuscita in 2026-01-11_09-00-00: "_qs))
        << s_lines[0].toStdString();
}

TEST_F(AudioArchiveTest, StatsCountTheFilesAndTheOldMeetingsWorthCompressing)
{
    EXPECT_EQ(AudioArchive::stats({}, 90), AudioArchive::Stats{});

    const QString old = meeting(u"2025-06-01_10-00-00"_qs,
        0,
        {{u"mixed_16k.wav"_qs, QByteArray(1000, 'w')},
            {u"audio.m4a"_qs, QByteArray(70, 'a')},
            {u"transcript.txt"_qs, "ciao"},
            {u"notes.md"_qs, "# Nota"},
            {u"meta.json"_qs, "{}"},
            {u".hidden"_qs, QByteArray(500, 'h')},
            {u"attachments/doc.pdf"_qs, QByteArray(900, 'p')}});
    const QString recent = meeting(u"2026-03-01_10-00-00"_qs, 0, {{u"mixed_16k.wav"_qs, QByteArray(2000, 'w')}});
    const QString empty = meeting(u"2025-05-01_10-00-00"_qs, 0, {{u"mixed_16k.wav"_qs, QByteArray()}});
    // Only the folders are aged; the files inside keep their fresh times. With a limit of 90 days,
    // 100 and 200 are past it and 89 is not.
    age(old, 100);
    age(recent, 89);
    age(empty, 200);

    // The last path does not exist and must add nothing to any sum.
    const AudioArchive::Stats stats = AudioArchive::stats({old, recent, empty, tempPath(u"gone"_qs)}, 90);
    EXPECT_EQ(stats.wavBytes, 3000);
    EXPECT_EQ(stats.compressedBytes, 70);
    // The transcript, the notes and the meta file: 4 + 6 + 2 bytes. The hidden file's 500 and the
    // 900 in the attachments subfolder are left out.
    EXPECT_EQ(stats.otherBytes, 4 + 6 + 2);
    // The empty WAV is counted here, though not among the compressible ones.
    EXPECT_EQ(stats.wavCount, 3);
    EXPECT_EQ(stats.compressibleCount, 1) << "the recent folder is too young, the empty WAV frees nothing";
    // 87 % of the old folder's 1000 WAV bytes, not the 930 that would remain after taking off its
    // existing 70-byte copy.
    EXPECT_EQ(stats.compressibleBytes, 870);
}

TEST_F(AudioArchiveTest, OldWavsGoOnlyWhenAFullLengthCopyStandsBesideThem)
{
    const QString old = meeting(u"2025-06-01_10-00-00"_qs, 4.0);
    const QString recent = meeting(u"2026-03-01_10-00-00"_qs, 4.0);
    // A copy 3 % short, newer than its WAV so that it is not made again.
    const QString shortCopy = meeting(u"2025-06-02_10-00-00"_qs, 3.88);
    ASSERT_TRUE(QCoro::waitFor(AudioCompressor::compress(wav(shortCopy), copy(shortCopy))).has_value());
    // The copy was made from 3.88 s, and the WAV is now rewritten with 4 s: 3.88 / 4 = 0.97.
    AudioTestKit::writeToneWav(wav(shortCopy), PcmFormat::int16(16000, 1), 4.0, 440, 0.4);
    age(wav(shortCopy), 1);
    // A copy that is no audio at all.
    const QString junkCopy = meeting(u"2025-06-03_10-00-00"_qs, 4.0);
    writeFile(copy(junkCopy), QByteArrayLiteral("not audio"));
    age(wav(junkCopy), 1);
    for (const QString &folder : {old, shortCopy, junkCopy})
        age(folder, 120);
    age(recent, 30);
    // Read before the run, which removes this file.
    const qint64 wavSize = QFileInfo(wav(old)).size();

    const qint64 freed = QCoro::waitFor(AudioArchive::compressOld({old, recent, shortCopy, junkCopy}, 90));

    EXPECT_FALSE(QFileInfo::exists(wav(old)));
    ASSERT_TRUE(QFileInfo::exists(copy(old)));
    // The gain is net: the size of the WAV less that of the copy made in its place.
    EXPECT_EQ(freed, wavSize - QFileInfo(copy(old)).size());
    EXPECT_TRUE(QFileInfo::exists(wav(recent)));
    EXPECT_FALSE(QFileInfo::exists(copy(recent)));
    EXPECT_TRUE(QFileInfo::exists(wav(shortCopy)));
    EXPECT_TRUE(QFileInfo::exists(wav(junkCopy)));
    // One line for each refused folder, in the order of the list; the old and the recent folder
    // log nothing.
    EXPECT_EQ(s_lines,
        QStringList({u"[sync] audio: NON comprimo 2025-06-02_10-00-00 — la copia non è valida o è più corta "
                     u"dell'originale, tengo il wav"_qs,
            u"[sync] audio: NON comprimo 2025-06-03_10-00-00 — la copia non è valida o è più corta "
            u"dell'originale, tengo il wav"_qs}));
}

TEST_F(AudioArchiveTest, OldAudioGoesToTheTrashAndEverythingElseStays)
{
    const QString old = meeting(u"2025-06-01_10-00-00"_qs,
        0,
        {{u"mixed_16k.wav"_qs, QByteArray(1000, 'w')},
            {u"audio.m4a"_qs, QByteArray(70, 'a')},
            {u"notes.md"_qs, "# Nota"}});
    const QString recent = meeting(u"2026-03-01_10-00-00"_qs, 0, {{u"mixed_16k.wav"_qs, QByteArray(2000, 'w')}});
    age(old, 91);
    age(recent, 89);

    // No data folder yet: the Trash is still made there, never relative to the current folder.
    ASSERT_FALSE(QFileInfo::exists(dataHome()));
    // 1000 + 70 bytes from the old folder; the recent one is a day under the limit and its 2000
    // bytes do not count.
    EXPECT_EQ(AudioArchive::deleteOld({old, recent}, 90), 1070);
    EXPECT_FALSE(QFileInfo::exists(wav(old)));
    EXPECT_FALSE(QFileInfo::exists(copy(old)));
    EXPECT_TRUE(QFileInfo::exists(old + u"/notes.md"_qs));
    EXPECT_TRUE(QFileInfo::exists(wav(recent)));
    const QDir trash(dataHome() + u"/Trash/files"_qs);
    EXPECT_EQ(trash.entryList(QDir::Files, QDir::Name), QStringList({u"audio.m4a"_qs, u"mixed_16k.wav"_qs}));
}

TEST_F(AudioArchiveTest, BackfillMakesTheMissingCopiesOneAfterAnother)
{
    const QString a = meeting(u"2026-02-01_10-00-00"_qs, 1.0);
    // A folder without a WAV stands between two that have one: it gets no copy and must not stop
    // the run before the third.
    const QString b = meeting(u"2026-02-02_10-00-00"_qs, 0, {{u"notes.md"_qs, "# Nota"}});
    const QString c = meeting(u"2026-02-03_10-00-00"_qs, 1.5);
    QCoro::waitFor(AudioArchive::backfill({a, b, c}));
    EXPECT_NEAR(AudioProbe::length(copy(a))->seconds(), 1.0, 0.07);
    EXPECT_FALSE(QFileInfo::exists(copy(b)));
    EXPECT_NEAR(AudioProbe::length(copy(c))->seconds(), 1.5, 0.07);
}
