#include "Core/audio/speech/WhisperTranscriber.h"
#include "Core/audio/speech/WhisperStream.h"

#include "tests/audio/SpeechPrinters.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>

#include <cerrno>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

using Kind = WhisperError::Kind;

TranscriptSegment seg(double start, double end, const char *text)
{
    // The fourth field is left empty, so a comparison with a parsed segment also checks that
    // parsing left it empty.
    return TranscriptSegment{start, end, QString::fromUtf8(text), std::nullopt};
}

// ---- Parsing of the output, piece by piece ----

TEST(WhisperStreamTest, ThreadCounts)
{
    // The count is half the cores, rounded down and held between 2 and 6: 11 cores give 5, 16
    // would give 8 but stop at 6, and 0 or 1 still give 2.
    const std::pair<int, int> cases[]
        = {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {8, 4}, {11, 5}, {12, 6}, {16, 6}, {0, 2}};
    for (const auto &[cores, threads] : cases)
        EXPECT_EQ(WhisperTranscriber::threadCount(cores), threads) << cores << " cores";
}

TEST(WhisperStreamTest, LinesThatCarryText)
{
    // A line carries text when it opens with a bracket, closes it and has something other than
    // blanks after it. Unreadable times cost a line its timed entry but not its text, which is why
    // the two expectations are separate. Hours count too: 01:02:03.250 is 3600 + 120 + 3.25 =
    // 3723.25 seconds.
    const struct {
        const char *line;
        std::optional<QString> text;
        std::optional<TranscriptSegment> timed;
    } cases[] = {
        {"[00:00:01.000 --> 00:00:04.500]   Buongiorno a tutti",
            QStringLiteral("Buongiorno a tutti"),
            seg(1.0, 4.5, "Buongiorno a tutti")},
        {"[01:02:03.250 --> 01:02:05.000]\t perché no \t",
            QStringLiteral("perché no"),
            seg(3723.25, 3725.0, "perché no")},
        {"[00:00:01.000 --> 00:00:04.500   senza parentesi", std::nullopt, std::nullopt},
        {"whisper_init: loaded] model", std::nullopt, std::nullopt},
        {"[00:00:01.000 --> 00:00:04.500]   \t ", std::nullopt, std::nullopt},
        {"[xx:00:01.000 --> 00:00:04.500]  tempi illeggibili", QStringLiteral("tempi illeggibili"), std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        // A new stream for each case, so that the first timed entry can only come from the line
        // under test.
        WhisperStream stream;
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(WhisperStream::extractSegment(line), c.text) << c.line;
        // The return value of ingest tells whether the line added text, not whether its times
        // could be read: the "xx" line gives true and still leaves the timed list empty.
        EXPECT_EQ(stream.ingest(line), c.text.has_value()) << c.line;
        EXPECT_EQ(stream.timed().isEmpty() ? std::nullopt : std::optional(stream.timed().first()), c.timed) << c.line;
    }
}

TEST(WhisperStreamTest, RepeatsCollapseFromFourInARun)
{
    const auto list = [](std::initializer_list<const char *> items) {
        QStringList out;
        for (const char *item : items)
            out.append(QString::fromUtf8(item));
        return out;
    };
    // Items are compared without outer blanks and without regard to case, and the first spelling
    // is the one kept. Runs are counted separately, so four "a", a "b" and five "a" become a, b,
    // a. Items that alternate never form a run.
    const struct {
        QStringList in;
        QStringList out;
    } cases[] = {
        {list({"a", "a", "a"}), list({"a", "a", "a"})},
        {list({"x", "a", "a", "a"}), list({"x", "a", "a", "a"})},
        {list({"Grazie.", " grazie. ", "GRAZIE.", "grazie.", "fine"}), list({"Grazie.", "fine"})},
        {list({"a", "a", "a", "a", "b", "a", "a", "a", "a", "a"}), list({"a", "b", "a"})},
        {list({"a", "b", "a", "b"}), list({"a", "b", "a", "b"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WhisperStream::collapseRepeats(c.in), c.out) << c.in.join(u'|').toStdString();

    const QList<TranscriptSegment> three{seg(0, 1, "ok"), seg(1, 2, "ok"), seg(2, 3, "ok")};
    EXPECT_EQ(WhisperStream::collapseTimed(three), three);
    // A collapsed run keeps the start of its first segment and the end of its last, here 0 and
    // 5.5, so the time it covers is not lost. The gap from 5.5 to 6 stays as it was.
    const QList<TranscriptSegment> five{seg(0, 1, "ok"),
        seg(1, 2, "ok"),
        seg(2, 3, "ok"),
        seg(3, 4, "ok"),
        seg(4, 5.5, "ok"),
        seg(6, 7, "poi")};
    EXPECT_EQ(WhisperStream::collapseTimed(five), (QList<TranscriptSegment>{seg(0, 5.5, "ok"), seg(6, 7, "poi")}));
}

TEST(WhisperStreamTest, PartialTextGrowsUncollapsedAndTheEndTakesTheLastLine)
{
    WhisperStream stream;
    // Nothing is returned until a line that carries text is complete: the log line has no text and
    // the timed one still lacks its line break. The next append supplies both the word and the
    // break.
    EXPECT_EQ(stream.append(QStringLiteral("whisper_full: processing\n[00:00:00.000 --> 00:00:01.000]  ")),
        std::nullopt);
    EXPECT_EQ(stream.append(QStringLiteral("ciao\n")), u"ciao");
    EXPECT_EQ(stream.append(QStringLiteral("[00:00:01.000 --> 00:00:02.000]  ciao\n"
                                           "[00:00:02.000 --> 00:00:03.000]  ciao\n"
                                           "[00:00:03.000 --> 00:00:04.000]  ciao\n")),
        u"ciao ciao ciao ciao");
    // Without a line break this line stays in the buffer, and finalText has to flush it. That call
    // also collapses the four "ciao" into one, while timed() still holds the uncollapsed entries,
    // four plus the last line.
    EXPECT_EQ(stream.append(QStringLiteral("[00:00:04.000 --> 00:00:05.000]  e poi")), std::nullopt);
    EXPECT_EQ(stream.finalText(), u"ciao e poi");
    EXPECT_EQ(stream.timed().size(), 5);
}

// A read can end inside a multibyte character: nothing of it is lost, and a character the
// child never finished stands as one replacement character at the end.
TEST(WhisperStreamTest, CharactersSplitBetweenReadsStayWhole)
{
    // The characters take two, three and four bytes in UTF-8, so feeding single bytes splits each
    // of them at every possible place. The second line has no break and is completed by finalText
    // alone.
    const QByteArray output
        = QByteArrayLiteral("[00:00:00.000 --> 00:00:02.000]  Perch\xc3\xa8 costa 5\xe2\x82\xac \xf0\x9f\x91\x8d\n"
                            "[00:00:02.000 --> 00:00:03.000]  citt\xc3\xa0");
    WhisperStream whole;
    whole.appendBytes(output);
    const QString expected = whole.finalText();
    // Checked against a literal first, because the bytewise run below is compared with this value.
    ASSERT_EQ(expected, QString::fromUtf8("Perchè costa 5€ 👍 città"));

    WhisperStream bytewise;
    std::optional<QString> partial;
    for (qsizetype i = 0; i < output.size(); ++i) {
        if (auto text = bytewise.appendBytes(output.mid(i, 1)))
            partial = text;
    }
    // The last partial stops at the first line, the one that had a line break. "città" shows up
    // only in finalText.
    EXPECT_EQ(partial, QString::fromUtf8("Perchè costa 5€ 👍"));
    EXPECT_EQ(bytewise.finalText(), expected);

    WhisperStream cut;
    // 0xC3 opens a two-byte character whose second byte never comes, so the decoder still holds it
    // when the text is closed.
    cut.appendBytes(QByteArrayLiteral("[00:00:00.000 --> 00:00:02.000]  perch\xc3"));
    EXPECT_EQ(cut.finalText(), QStringLiteral("perch\uFFFD"));
}

// One endless line is held to the cap, and a read of many lines is split in one pass with the
// text so far grown line by line (cutting each line off the front of the buffer, and joining
// every segment anew, made 400,000 lines take half a minute).
TEST(WhisperStreamTest, LongLinesAreCutAndManyLinesAreReadInOnePass)
{
    ::alarm(120);
    // The alarm set above ends the whole test program if reading turns slow enough to take two
    // minutes. It is cleared at the end so that it can't strike a later test.
    WhisperStream stream;
    const QString chunk(64 * 1024, u'x');
    EXPECT_EQ(stream.append(QStringLiteral("[00:00:00.000 --> 00:00:01.000]  ")), std::nullopt);
    // 160 chunks of 64 KiB make 10 MiB. No chunk returns text, since an unfinished line is not a
    // segment however long it grows.
    for (int i = 0; i < 160; ++i) // 10 MiB without a line break
        EXPECT_EQ(stream.append(chunk), std::nullopt);
    const std::optional<QString> first = stream.append(QStringLiteral("\n"));
    ASSERT_TRUE(first);
    EXPECT_LE(first->size(), WhisperStream::maxLineLength);
    // The lower bound shows that the line was cut near the cap and not dropped or emptied.
    EXPECT_GT(first->size(), WhisperStream::maxLineLength / 2);

    constexpr int lines = 200000;
    QString many;
    // The longest line takes 46 characters: 33 up to the text, 6 for "parola", 6 digits and the
    // break. Reserving 48 for each avoids repeated reallocation while the input is built.
    many.reserve(lines * 48);
    for (int i = 0; i < lines; ++i)
        many += QStringLiteral("[00:00:01.000 --> 00:00:02.000]  parola%1\n").arg(i);
    const std::optional<QString> last = stream.append(many);
    ASSERT_TRUE(last);
    // The text so far still begins with the cut line, so the long line does not swallow or
    // displace the ones read after it.
    EXPECT_TRUE(last->startsWith(*first + QStringLiteral(" parola0 parola1 ")));
    EXPECT_TRUE(last->endsWith(QStringLiteral(" parola%1").arg(lines - 1)));
    EXPECT_EQ(stream.segments().size(), lines + 1);
    ::alarm(0);
}

// A read that ends right after a byte that starts no character must not take the line break
// that follows with it: the two lines stay two segments.
TEST(WhisperStreamTest, ABrokenByteAtTheEndOfAReadKeepsTheNextLineBreak)
{
    // Two kinds of broken input are covered: 0xFF can't start any UTF-8 character, while 0xC3
    // starts one and waits for a second byte. In both cases the next read begins with a line
    // break, which must end the line and not be taken as part of the bad character.
    WhisperStream stream;
    stream.appendBytes(QByteArrayLiteral("[00:00:00.000 --> 00:00:01.000]  uno \xff"));
    stream.appendBytes(QByteArrayLiteral("\n[00:00:01.000 --> 00:00:02.000]  due\n"));
    stream.appendBytes(QByteArrayLiteral("[00:00:02.000 --> 00:00:03.000]  tr\xc3"));
    stream.appendBytes(QByteArrayLiteral("\n[00:00:03.000 --> 00:00:04.000]  quattro\n"));
    (void)stream.finalText();
    EXPECT_EQ(stream.segments(),
        (QStringList{QStringLiteral("uno \uFFFD"),
            QStringLiteral("due"),
            QStringLiteral("tr\uFFFD"),
            QStringLiteral("quattro")}));
    EXPECT_EQ(stream.timed().size(), 4);
}

TEST(WhisperStreamTest, TimesAreMadeOnesATranscriptCanHold)
{
    WhisperStream stream;
    // Each line breaks or tests one rule. 9e307 minutes times sixty is beyond the largest double,
    // so that time would be infinite; the second line ends before it starts; the third and fourth
    // share a start and come after a later one; the last lies past the lengths used below.
    stream.appendBytes(QByteArrayLiteral("[9e307:00 --> 1]  infinita\n"
                                         "[00:00:05.000 --> 00:00:03.000]  rovescia\n"
                                         "[00:00:01.000 --> 00:00:02.000]  prima\n"
                                         "[00:00:01.000 --> 00:00:01.500]  pari\n"
                                         "[00:01:00.000 --> 00:02:00.000]  oltre\n"));
    (void)stream.finalText();
    // The text keeps every line; the timed list only what has a time that is a number.
    EXPECT_EQ(stream.segments().size(), 5);
    ASSERT_EQ(stream.timed().size(), 4);

    struct Case {
        const char *what;
        std::optional<double> audio;
        QList<TranscriptSegment> expected;
    };
    // Sorting goes by start and keeps the order of arrival for equal starts, so "prima" stays
    // before "pari" even though it ends later. An end before its start is raised to the start: 5
    // to 3 becomes 5 to 5. Clamping moves both ends, so with 1.2 seconds of audio the segment from
    // 60 to 120 becomes 1.2 to 1.2.
    const Case cases[] = {
        {"length unknown: reversed end at its start, sorted, equal starts in order",
            std::nullopt,
            {seg(1, 2, "prima"), seg(1, 1.5, "pari"), seg(5, 5, "rovescia"), seg(60, 120, "oltre")}},
        {"clamped to a 30-second recording",
            30.0,
            {seg(1, 2, "prima"), seg(1, 1.5, "pari"), seg(5, 5, "rovescia"), seg(30, 30, "oltre")}},
        {"clamped to a 1.2-second recording",
            1.2,
            {seg(1, 1.2, "prima"), seg(1, 1.2, "pari"), seg(1.2, 1.2, "rovescia"), seg(1.2, 1.2, "oltre")}},
    };
    for (const Case &c : cases) {
        const QList<TranscriptSegment> ordered = WhisperStream::orderedTimes(stream.timed(), c.audio);
        EXPECT_EQ(ordered, c.expected) << c.what;
        // The ordered list must also be one that the transcript's own encoder accepts, whatever
        // the audio length.
        EXPECT_TRUE(TranscriptSegment::encodeList(ordered).has_value()) << c.what;
    }
}

// ---- Real runs of the stand-in executable ----

class WhisperRunTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_resources = tempPath(QStringLiteral("resources"));
        ASSERT_TRUE(QDir().mkpath(m_resources));
        m_audio = tempPath(QStringLiteral("mixed_16k.wav"));
        writeFile(m_audio, QByteArrayLiteral("RIFF"));
        m_savedPath = qgetenv("PATH");
        // Qt sets up its child-process machinery on the first start; counts of open files are
        // taken after that.
        static const bool warmedUp = [] {
            // The static makes this run once per program, however many tests use the fixture.
            QProcess warmUp;
            warmUp.start(QStringLiteral("/bin/true"), {});
            return warmUp.waitForFinished(10000);
        }();
        ASSERT_TRUE(warmedUp);
    }
    void TearDown() override
    {
        qputenv("PATH", m_savedPath);
        NorvaneTest::TearDown();
    }

    static void installStandIn(const QString &folder)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/whisper-cli");
        // QFile::copy refuses to overwrite, so an earlier copy has to go first.
        // LooksInResourcesThenAbsolutePathFoldersThenTheDataFolder and others install into folders
        // of their own.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QStringLiteral(NORVANE_SOURCE_DIR "/tests/audio/fixtures/whisper-cli"), target));
        // The executable bit is set here so that the tests don't depend on the mode the fixture
        // file has in the source tree.
        ASSERT_TRUE(QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner));
    }
    void installBoth()
    {
        installStandIn(m_resources);
        writeFile(m_resources + QStringLiteral("/ggml-large-v3-turbo-q5_0.bin"), QByteArrayLiteral("model"));
    }
    // The stand-in prints these pieces in order, then sleeps `hold` seconds and exits with `code`;
    // `noise` goes to its standard error.
    void script(const QList<QByteArray> &pieces,
        int code = 0,
        int hold = 0,
        const QString &noise = QStringLiteral("[00:00:00.000 --> 00:00:01.000]  rumore"))
    {
        // The number is padded to two digits, as in piece.07, which keeps the order by name equal
        // to the order by number up to 99. Pieces from an earlier call are not removed: a test
        // that scripts a shorter run in the same folder must delete them itself.
        for (qsizetype i = 0; i < pieces.size(); ++i)
            writeFile(m_resources + QStringLiteral("/piece.%1").arg(i, 2, 10, QLatin1Char('0')), pieces.at(i));
        // The noise is put in last, so a percent sign with a digit inside it is not taken for a
        // placeholder. It stands between single quotes and must not contain one. The default noise
        // looks like a timed line on purpose: if standard error were read as transcript, "rumore"
        // would turn up in the results.
        writeFile(m_resources + QStringLiteral("/standin"),
            QStringLiteral("pause=0.05\nhold=%1\ncode=%2\nnoise='%3'\n").arg(hold).arg(code).arg(noise).toUtf8());
    }
    // With the defaults a run has no time limit: a zero timeout means none, as
    // TheTimeLimitGrowsWithTheAudioAboveAFloor checks.
    WhisperTranscriber transcriber(std::chrono::milliseconds timeout = {},
        TimerSource *timers = nullptr,
        std::chrono::milliseconds perAudioSecond = {}) const
    {
        return WhisperTranscriber({m_resources, timeout, timers, perAudioSecond});
    }
    // A silent 16 kHz mono PCM WAV of that many seconds.
    static void writeSilence(const QString &path, int seconds)
    {
        // Two bytes per sample at 16000 samples a second: 20 seconds make 640000 bytes.
        const quint32 data = quint32(seconds) * 16000 * 2;
        QByteArray wav;
        // WAV numbers are little-endian, so the lowest byte goes first whatever the machine's own
        // order.
        const auto u32 = [&wav](quint32 v) {
            for (int i = 0; i < 4; ++i)
                wav.append(char((v >> (8 * i)) & 0xFF));
        };
        const auto u16 = [&wav](quint16 v) {
            wav.append(char(v & 0xFF));
            wav.append(char(v >> 8));
        };
        wav.append("RIFF");
        // The RIFF size leaves out its own first eight bytes: the header has 44, so it is 36 plus
        // the samples.
        u32(36 + data);
        wav.append("WAVEfmt ");
        u32(16);
        u16(1);
        u16(1);
        u32(16000);
        u32(32000);
        u16(2);
        u16(16);
        wav.append("data");
        u32(data);
        wav.append(QByteArray(qsizetype(data), '\0'));
        writeFile(path, wav);
    }
    QStringList recordedArguments() const
    {
        QString args = QString::fromUtf8(readFile(m_resources + QStringLiteral("/args")));
        // The file has one argument per line. The final line break is cut so that split does not
        // add an empty argument, which would spoil the checks on the count.
        args.chop(1);
        return args.split(u'\n');
    }
    qint64 recordedPid(const char *name = "pid") const
    {
        // Content that is not a number gives 0, and processGone refuses it: kill with pid 0 would
        // address this program's own process group.
        return readFile(m_resources + u'/' + QLatin1String(name)).trimmed().toLongLong();
    }
    // No trace left: reaped.
    static bool processGone(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }
    // Not running any more: gone, or a zombie waiting for whoever adopted it.
    static bool processDead(qint64 pid)
    {
        if (processGone(pid))
            return true;
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // The state letter follows the program's name, which stands in parentheses and may itself
        // contain spaces or parentheses. Searching for the last one is therefore needed: in "12
        // (a) b) Z" the state is two places after it. If nothing could be read the answer is
        // false, and callers that poll simply ask again.
        const qsizetype close = stat.lastIndexOf(')');
        return close > 0 && stat.mid(close + 2, 1) == "Z";
    }
    static int openFiles()
    {
        // Objects released with deleteLater keep their pipes open until that event is delivered,
        // so it is delivered before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Links to pipes and sockets point at no real path, and QDir lists them only with the
        // System flag. The descriptor opened for the listing itself is counted too, but equally in
        // each call, so differences between two counts stay exact.
        return int(QDir(QStringLiteral("/proc/self/fd"))
                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                       .size());
    }

    QString m_resources;
    QString m_audio;
    QByteArray m_savedPath;
};

TEST_F(WhisperRunTest, ReadsTimedLinesAsTheyArrive)
{
    installBoth();
    // Pieces split inside lines and inside "è", repeated and foreign lines, a last line without
    // a line break.
    script({QByteArrayLiteral("whisper_init_from_file_with_params: loading model\n[00:00:00.000 --> 00:00:02"),
        QByteArrayLiteral(".500]   Allora, perch\xc3"),
        QByteArrayLiteral("\xa8 no?\n[00:00:02.500 --> 00:00:03.000]   Grazie.\n"),
        QByteArrayLiteral("[00:00:03.000 --> 00:00:03.500]   Grazie.\n[00:00:03.500 --> 00:00:04.000]   grazie.\n"),
        QByteArrayLiteral("[00:00:04.000 --> 00:00:04.500]   Grazie.\n\nsystem_info: n_threads = 4\n"),
        QByteArrayLiteral("[00:00:05.000 --> 00:00:07.250]   Fine della riunione")});

    // Reads may join several pieces, so the number of partials is not fixed. The checks below use
    // the first, the last and the growth between neighbours, not an exact list.
    QStringList partials;
    QList<QList<TranscriptSegment>> delivered;
    const std::expected<QString, WhisperError> text = QCoro::waitFor(transcriber().transcribe(
        m_audio,
        QStringLiteral("it"),
        [&](const QString &soFar) { partials.append(soFar); },
        [&](const QList<TranscriptSegment> &segments) { delivered.append(segments); }));

    ASSERT_TRUE(text.has_value()) << text.error().message().toStdString();
    EXPECT_EQ(*text, QString::fromUtf8("Allora, perchè no? Grazie. Fine della riunione"));
    ASSERT_FALSE(partials.isEmpty());
    // However the pieces arrive, the text only grows.
    EXPECT_TRUE(partials.first().startsWith(QString::fromUtf8("Allora, perchè no?")));
    for (qsizetype i = 1; i < partials.size(); ++i)
        EXPECT_TRUE(partials.at(i).startsWith(partials.at(i - 1))) << i;
    // The partial text keeps every repeat; only the end collapses them.
    EXPECT_EQ(partials.last(), QString::fromUtf8("Allora, perchè no? Grazie. Grazie. grazie. Grazie."));
    // The segments arrive once, at the end, already collapsed: the four "Grazie." from 2.5 to 4.5
    // are one entry, and the last line is there although it had no line break.
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.first(),
        (QList<TranscriptSegment>{seg(0, 2.5, "Allora, perchè no?"),
            seg(2.5, 4.5, "Grazie."),
            seg(5, 7.25, "Fine della riunione")}));

    // The thread count depends on the machine, so it is computed with the same function and not
    // written as a number.
    const QStringList expected{QStringLiteral("-m"),
        m_resources + QStringLiteral("/ggml-large-v3-turbo-q5_0.bin"),
        QStringLiteral("-l"),
        QStringLiteral("it"),
        QStringLiteral("-t"),
        QString::number(WhisperTranscriber::threadCount(QThread::idealThreadCount())),
        QStringLiteral("-mc"),
        QStringLiteral("0"),
        QStringLiteral("-et"),
        QStringLiteral("2.8"),
        QStringLiteral("-sns"),
        QStringLiteral("-f"),
        m_audio};
    EXPECT_EQ(recordedArguments(), expected);
}

TEST_F(WhisperRunTest, ArgumentsStayWholeWithoutAShell)
{
    installBoth();
    script({QByteArrayLiteral("[00:00:00.000 --> 00:00:01.000]  ok\n")});
    // Blanks, a semicolon, a command substitution and quotes would each be split or run by a
    // shell. Passed as a list, the name must reach the program as one argument, the thirteenth,
    // and the language as the fourth.
    const QString odd = tempPath(QStringLiteral("a b; $(touch pwned) 'x'.wav"));
    writeFile(odd, QByteArrayLiteral("RIFF"));
    const auto text = QCoro::waitFor(transcriber().transcribe(odd, QStringLiteral("en; rm -rf ~")));
    ASSERT_TRUE(text.has_value());
    const QStringList args = recordedArguments();
    ASSERT_EQ(args.size(), 13);
    EXPECT_EQ(args.at(3), u"en; rm -rf ~");
    EXPECT_EQ(args.at(12), odd);
    // The child inherits the current folder, so a substitution that had run would have left its
    // file here.
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/pwned")));
}

TEST_F(WhisperRunTest, EndsOfARunAndTheirMessages)
{
    installBoth();
    const QByteArray line = QByteArrayLiteral("[00:00:00.000 --> 00:00:01.000]  qualcosa\n");
    // The exit status comes before the text: status 1 is a failure even when a line was printed,
    // and only status 0 leads to the question whether any text came. Status 3 alone is not enough
    // for modelInvalid, since the default noise says nothing about a model.
    const struct {
        const char *name;
        QList<QByteArray> pieces;
        int code;
        Kind kind;
        const char *message;
    } cases[] = {
        {"non-zero status with text", {line}, 1, Kind::failed, "Whisper terminato con errore (codice 1)."},
        {"status 3 without text", {}, 3, Kind::failed, "Whisper terminato con errore (codice 3)."},
        {"only whisper's own messages",
            {QByteArrayLiteral("whisper_print_timings: total time = 1 ms\n")},
            0,
            Kind::noText,
            "Nessun testo riconosciuto nell'audio."},
        {"nothing at all", {}, 0, Kind::noText, "Nessun testo riconosciuto nell'audio."},
    };
    for (const auto &c : cases) {
        // Without this the second case would print the line left by the first and would no longer
        // be a run without text.
        for (const QString &old : QDir(m_resources).entryList({QStringLiteral("piece.*")}))
            QFile::remove(m_resources + u'/' + old);
        script(c.pieces, c.code);
        bool segmentsCalled = false;
        const auto text = QCoro::waitFor(
            transcriber().transcribe(m_audio, QStringLiteral("it"), {}, [&](const QList<TranscriptSegment> &) {
                segmentsCalled = true;
            }));
        ASSERT_FALSE(text.has_value()) << c.name;
        EXPECT_EQ(text.error().kind, c.kind) << c.name;
        EXPECT_EQ(text.error().message(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_FALSE(segmentsCalled) << c.name;
    }
}

// A model file whisper cannot load (a broken download) is told apart from a missing model and
// from any other failure, by what whisper writes on its standard error before it exits with 3.
TEST_F(WhisperRunTest, AFileThatIsNotAModelIsToldApartFromOtherFailures)
{
    installBoth();
    const QString model = m_resources + QStringLiteral("/ggml-large-v3-turbo-q5_0.bin");
    // Both runs exit with 3 and print nothing on standard output. They differ only in the text on
    // standard error, so that text must be what decides between modelInvalid and failed.
    script({},
        3,
        0,
        QStringLiteral(
            "whisper_model_load: invalid model data (bad magic)\nerror: failed to initialize whisper context"));
    auto text = QCoro::waitFor(transcriber().transcribe(m_audio, QStringLiteral("it")));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, WhisperError::Kind::modelInvalid);
    EXPECT_EQ(text.error().status, 3);
    EXPECT_EQ(text.error().file, model);

    script({}, 3, 0, QStringLiteral("something else went wrong"));
    text = QCoro::waitFor(transcriber().transcribe(m_audio, QStringLiteral("it")));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, WhisperError::Kind::failed);
    EXPECT_EQ(text.error().status, 3);
}

TEST_F(WhisperRunTest, MissingFilesStartNothing)
{
    // Keeps a whisper-cli installed on this machine from being found. The model is missing in the
    // first run too, so that run also shows that the executable is reported first.
    qputenv("PATH", "/nonexistent");
    const auto run = [&] { return QCoro::waitFor(transcriber().transcribe(m_audio, QStringLiteral("it"))); };

    auto text = run();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, Kind::binaryMissing);
    EXPECT_EQ(text.error().message(), u"Il programma whisper-cli non è tra i file di Norvane né nel PATH.");
    EXPECT_FALSE(transcriber().isAvailable());

    installStandIn(m_resources);
    text = run();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, Kind::modelMissing);
    EXPECT_EQ(text.error().message(),
        u"Il modello di trascrizione non è tra i file di Norvane né nella cartella dei modelli.");
    EXPECT_FALSE(QFile::exists(m_resources + QStringLiteral("/args")));

    // Present but not executable counts as missing.
    writeFile(m_resources + QStringLiteral("/ggml-large-v3-turbo-q5_0.bin"), QByteArrayLiteral("model"));
    ASSERT_TRUE(
        QFile::setPermissions(m_resources + QStringLiteral("/whisper-cli"), QFile::ReadOwner | QFile::WriteOwner));
    text = run();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, Kind::binaryMissing);
}

TEST_F(WhisperRunTest, ALaunchFailureKeepsTheSystemsText)
{
    writeFile(m_resources + QStringLiteral("/ggml-large-v3-turbo-q5_0.bin"), QByteArrayLiteral("model"));
    // Executable bits on a file the kernel cannot run.
    const QString bogus = m_resources + QStringLiteral("/whisper-cli");
    // The literal is split after the first byte because a hex escape takes in all the hex digits
    // that follow, and the E of "ELF" is one.
    writeFile(bogus,
        QByteArrayLiteral("\x7f"
                          "ELF not really"));
    ASSERT_TRUE(QFile::setPermissions(bogus, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // (Qt 6.4's QProcess itself keeps descriptors of a child that failed to start, so they are
    // not counted here.)
    const auto text = QCoro::waitFor(transcriber().transcribe(m_audio, QStringLiteral("it")));
    // The file exists and is executable, so the search accepts it and the failure comes only when
    // the system tries to start it. The wording belongs to the system, hence the check that there
    // is some and not what it says.
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, Kind::launch);
    EXPECT_FALSE(text.error().message().isEmpty());
}

TEST_F(WhisperRunTest, LooksInResourcesThenAbsolutePathFoldersThenTheDataFolder)
{
    const QString onPath = tempPath(QStringLiteral("bin"));
    installStandIn(onPath);
    const QString here = tempPath(QStringLiteral("here"));
    installStandIn(here);
    const QString previous = QDir::currentPath();
    // The current folder now holds a whisper-cli, so an empty entry or a dot in PATH would find it
    // if such entries were searched.
    ASSERT_TRUE(QDir::setCurrent(here));

    // The current folder, as an empty or a relative entry, is never searched.
    qputenv("PATH", ":.:here:/nonexistent");
    EXPECT_TRUE(transcriber().executablePath().isEmpty());

    // The relative and the empty entry are skipped without ending the search: the absolute folder
    // after them is still reached.
    qputenv("PATH", QByteArray("relative::") + onPath.toLocal8Bit());
    EXPECT_EQ(transcriber().executablePath(), onPath + QStringLiteral("/whisper-cli"));
    installStandIn(m_resources);
    EXPECT_EQ(transcriber().executablePath(), m_resources + QStringLiteral("/whisper-cli"));
    // The current folder belongs to the whole process, so it is put back as soon as the checks
    // that need it are done.
    ASSERT_TRUE(QDir::setCurrent(previous));

    EXPECT_TRUE(transcriber().modelPath().isEmpty());
    const QString models = dataHome() + QStringLiteral("/Norvane/models/ggml-large-v3-turbo-q5_0.bin");
    writeFile(models, QByteArrayLiteral("model"));
    EXPECT_EQ(transcriber().modelPath(), models);
    EXPECT_TRUE(transcriber().isAvailable());
    writeFile(m_resources + QStringLiteral("/ggml-large-v3-turbo-q5_0.bin"), QByteArrayLiteral("model"));
    EXPECT_EQ(transcriber().modelPath(), m_resources + QStringLiteral("/ggml-large-v3-turbo-q5_0.bin"));

    // A run from the data folder's model and PATH's executable.
    QFile::remove(m_resources + QStringLiteral("/whisper-cli"));
    QFile::remove(m_resources + QStringLiteral("/ggml-large-v3-turbo-q5_0.bin"));
    writeFile(onPath + QStringLiteral("/piece.00"), QByteArrayLiteral("[00:00:00.000 --> 00:00:01.000]  dal PATH\n"));
    qputenv("PATH", onPath.toLocal8Bit() + ':' + m_savedPath);
    const auto text = QCoro::waitFor(transcriber().transcribe(m_audio, QStringLiteral("it")));
    ASSERT_TRUE(text.has_value()) << text.error().message().toStdString();
    EXPECT_EQ(*text, u"dal PATH");
}

// A stopped or timed-out run kills the child and what it started, reaps it and closes its pipes.
TEST_F(WhisperRunTest, StopAndTimeLimitKillAndReapTheChild)
{
    installBoth();
    script({QByteArrayLiteral("[00:00:00.000 --> 00:00:01.000]  inizio\n")}, 0, 60);
    // Taken before the first run, so one descriptor left open by either way of ending shows up in
    // the comparison at the end of the loop.
    const int before = openFiles();

    for (const Kind kind : {Kind::cancelled, Kind::timedOut}) {
        // The file left by the first round would satisfy the wait below before the second run has
        // started anything.
        QFile::remove(m_resources + QStringLiteral("/holdpid"));
        ManualClock clock;
        ManualTimers timers(clock);
        std::stop_source stop;
        bool started = false;
        auto task = transcriber(std::chrono::minutes(5), &timers)
                        .transcribe(
                            m_audio,
                            QStringLiteral("it"),
                            [&](const QString &) { started = true; },
                            {},
                            stop.get_token());
        // Waits for two things: a partial text, which proves that output is being read, and
        // holdpid, which proves that the child has started a process of its own. Ending the run
        // earlier would not test that this process dies as well.
        ASSERT_TRUE(waitUntil([&] { return started && QFile::exists(m_resources + QStringLiteral("/holdpid")); }));
        if (kind == Kind::cancelled) {
            // From another thread, as a caller might.
            std::thread([&] { stop.request_stop(); }).join();
        } else {
            // The time is manual, so no real minutes pass. After four of five the timer must still
            // be pending, and the fifth makes it fire.
            timers.advance(std::chrono::minutes(4));
            EXPECT_EQ(timers.pending(), 1);
            timers.advance(std::chrono::minutes(1));
        }
        const auto text = QCoro::waitFor(std::move(task));
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error().kind, kind);
        EXPECT_FALSE(text.error().message().isEmpty());

        // Reaped at once: no zombie left behind. What it started dies with it.
        EXPECT_TRUE(processGone(recordedPid()));
        const qint64 hold = recordedPid("holdpid");
        // This process was started by the child, not by the tests, so whoever adopts it reaps it
        // in its own time. It may remain a zombie for a while, which is why this check waits and
        // accepts one, unlike the check on the child.
        EXPECT_TRUE(waitUntil([&] { return processDead(hold); }));
        EXPECT_EQ(openFiles(), before);
    }
}

// The limit is a floor for short or unreadable audio and grows with the audio's length.
TEST_F(WhisperRunTest, TheTimeLimitGrowsWithTheAudioAboveAFloor)
{
    installBoth();
    using std::chrono::minutes;
    using std::chrono::seconds;
    const QString long20 = tempPath(QStringLiteral("venti.wav"));
    writeSilence(long20, 20);
    // At 30 seconds of limit per second of audio, 20 seconds give 600, or 10 minutes. The larger
    // of that and the floor wins: 10 over 1, but 20 over 10. Audio without a readable length gets
    // the floor, and a floor of zero means no limit, however long the audio is.
    EXPECT_EQ(transcriber(minutes(1), nullptr, seconds(30)).timeLimit(m_audio), minutes(1));
    EXPECT_EQ(transcriber(minutes(1), nullptr, seconds(30)).timeLimit(long20), minutes(10));
    EXPECT_EQ(transcriber(minutes(20), nullptr, seconds(30)).timeLimit(long20), minutes(20));
    EXPECT_EQ(transcriber({}, nullptr, seconds(30)).timeLimit(long20), minutes(0));

    script({QByteArrayLiteral("[00:00:00.000 --> 00:00:01.000]  inizio\n")}, 0, 60);
    ManualClock clock;
    ManualTimers timers(clock);
    bool started = false;
    auto task
        = transcriber(minutes(1), &timers, seconds(30)).transcribe(long20, QStringLiteral("it"), [&](const QString &) {
              started = true;
          });
    ASSERT_TRUE(waitUntil([&] { return started && QFile::exists(m_resources + QStringLiteral("/holdpid")); }));
    // Past the one-minute floor and still pending, so the run uses the limit computed from the
    // audio. The tenth minute ends it.
    timers.advance(minutes(9));
    EXPECT_EQ(timers.pending(), 1);
    timers.advance(minutes(1));
    const auto text = QCoro::waitFor(std::move(task));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind, Kind::timedOut);
}

// The application killed outright (no quit work at all) takes whisper with it: this test program
// runs again as the application, starts a run and is killed.
TEST_F(WhisperRunTest, WhisperDiesWithTheApplication)
{
    installBoth();
    script({QByteArrayLiteral("[00:00:00.000 --> 00:00:01.000]  inizio\n")}, 0, 60);
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Folder and audio path travel in one variable, joined by a bar, and RunsUntilKilled splits
    // them again. The variable also tells that test that it was started from here.
    env.insert(QStringLiteral("NORVANE_WHISPER_CHILD"), m_resources + u'|' + m_audio);
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=WhisperChild.RunsUntilKilled")});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(m_resources + QStringLiteral("/holdpid")); }, std::chrono::seconds(60)));
    const qint64 whisper = recordedPid();
    // This check also protects the group kill below: with 0 the call would signal the group of
    // this test program itself.
    ASSERT_GT(whisper, 0);
    // On Unix this sends SIGKILL, so no destructor or signal handler of the application gets to
    // stop whisper.
    app.kill();
    ASSERT_TRUE(app.waitForFinished(10000));
    // The result is taken before the group is killed, since that kill would end whisper anyway and
    // hide a failure. A zombie counts as dead here, because the parent that would have reaped it
    // is gone.
    const bool died = waitUntil([&] { return processDead(whisper); });
    ::kill(-pid_t(whisper), SIGKILL); // what the stand-in started, in its group
    EXPECT_TRUE(died) << "whisper-cli outlived the application";
}

TEST(WhisperChild, RunsUntilKilled)
{
    // In an ordinary run the variable is not set, and splitting an empty string gives one empty
    // part, so the test is skipped.
    const QStringList given = QString::fromLocal8Bit(qgetenv("NORVANE_WHISPER_CHILD")).split(u'|');
    if (given.size() != 2)
        GTEST_SKIP() << "run only by WhisperDiesWithTheApplication";
    ::alarm(120); // never outlives a parent that forgot it
    const WhisperTranscriber transcriber({given.at(0), {}, nullptr, {}});
    (void)QCoro::waitFor(transcriber.transcribe(given.at(1), QStringLiteral("it")));
}

} // namespace
