/*
 * Checks how a meeting's "meta.json" is read and written, and how a meeting's length is found from
 * it or from its audio. Most tests put chosen bytes on disk with make(), call one writer or reader
 * and compare the file byte for byte, so that a needless rewrite shows as well as a wrong one.
 * Changes of title and date are written on the store's own thread and need waitForWrites() before
 * the disk is read. The captured log shows whether a failure was told. The audio tests build small
 * WAV and MPEG-4 files by hand, so each expected length follows from the numbers given.
 */
#include "Core/store/MeetingStore.h"

#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/store/MetaFile.h"
#include "tests/store/StoreFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

class MeetingMetaTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Each log line is kept with the prefix of its area, so a test can tell both how many
        // lines were written and from where.
        Log::setSinkForTests([this](Log::Area area, const QString &text) { m_log.append(Log::prefix(area) + text); });
    }
    void TearDown() override
    {
        // The sink points into this fixture, so it is taken off before the fixture goes.
        Log::setSinkForTests({});
        StoreTest::TearDown();
    }

    // A null array means no "meta.json" at all, while an empty but non-null one writes a file of
    // zero bytes; the tests rely on the difference.
    Meeting make(const QByteArray &meta = {})
    {
        const QString id = QStringLiteral("2025-03-04_10-00-00");
        // The id is the same on every call, so whatever an earlier call left has to go first. This
        // clears a folder, not a plain file of that name.
        QDir(folder(id)).removeRecursively();
        if (meta.isNull())
            meeting(id);
        else
            meeting(id, {{QStringLiteral("meta.json"), meta}});
        return *MeetingStore::meeting(folder(id));
    }

    QStringList m_log;
};

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// MPEG-4 boxes store their numbers big-endian, WAV chunks little-endian.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// Builds a silent 16-bit PCM file. With 48000 Hz, 2 channels and 24000 frames, a frame is 4 bytes
// and the data 96000 bytes; at 192000 bytes a second that is 0.5 seconds.
QByteArray wav(quint32 rate, quint16 channels, quint32 frames)
{
    const quint16 align = channels * 2;
    const QByteArray data(qsizetype(frames) * align, '\0');
    QByteArray fmt = le16(1) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(16);
    // The "LIST" chunk before the data has an odd size of 3, so a padding byte follows it that the
    // size does not count. A reader that steps on by the bare size misses the "data" chunk.
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(16) + fmt + "LIST" + le32(3) + "abc" + '\0' + "data"
        + le32(quint32(data.size())) + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}

// The RF64 form a capture track beyond 4 GiB is finalised in: the sizes in "RF64" and
// "data" are 0xFFFFFFFF, the real ones in "ds64". A chunk after the data shows that the
// data size is read from "ds64", not guessed from the file's length.
QByteArray rf64(quint32 rate, quint16 channels, quint32 frames)
{
    const quint16 align = channels * 2;
    const QByteArray data(qsizetype(frames) * align, '\0');
    const auto le64 = [](quint64 v) {
        QByteArray b(8, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const QByteArray fmt = le16(1) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(16);
    const QByteArray tail = "LIST" + le32(4) + "abcd";
    // Everything after the first 8 bytes: "WAVE" 4, the "ds64" chunk 8 + 28, the "fmt " chunk 8 +
    // 16, the data header 8, then the data and the tail. For 4000 mono frames that is 72 + 8000 +
    // 12 = 8084.
    const quint64 riffSize = 4 + 36 + 24 + 8 + quint64(data.size()) + quint64(tail.size());
    // Three 64-bit numbers and an empty table count: 8 + 8 + 8 + 4 = 28 bytes, the chunk size
    // written below.
    const QByteArray ds64 = le64(riffSize) + le64(quint64(data.size())) + le64(frames) + le32(0);
    return "RF64" + le32(0xFFFFFFFFu) + "WAVE" + "ds64" + le32(28) + ds64 + "fmt " + le32(16) + fmt + "data"
        + le32(0xFFFFFFFFu) + data + tail;
}

// The size counts its own four bytes and the four of the type, so a payload of 24 bytes gives a
// box of 32. The type must have at least four characters, as exactly four are read.
QByteArray box(const char *type, const QByteArray &payload)
{
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// The least an MPEG-4 audio file needs for its length: a sound track's media header.
QByteArray m4a(quint32 timescale, quint32 duration)
{
    // Version 0 of the header: version and flags, two times, then the timescale and the duration
    // in 32 bits each. The length in seconds is duration / timescale.
    const QByteArray mdhd
        = box("mdhd", QByteArray(4, '\0') + be32(0) + be32(0) + be32(timescale) + be32(duration) + be32(0));
    const QByteArray hdlr = box("hdlr", QByteArray(8, '\0') + "soun" + QByteArray(12, '\0') + '\0');
    const QByteArray videoHdlr = box("hdlr", QByteArray(8, '\0') + "vide" + QByteArray(13, '\0'));
    const QByteArray videoTrak = box("trak", box("mdia", videoHdlr + mdhd));
    const QByteArray trak = box("trak", box("mdia", hdlr + mdhd));
    // The media data stands before "moov", so a reader has to step over it by its size to reach
    // the tracks.
    return box("ftyp", QByteArray("M4A ") + be32(0)) + box("mdat", QByteArray(32, 'x'))
        + box("moov", box("mvhd", QByteArray(100, '\0')) + videoTrak + trak);
}

TEST_F(MeetingMetaTest, WriterByteForm)
{
    const Meeting m = make();
    // The keys are given out of order on purpose: QJsonObject keeps them sorted, and the file must
    // follow that order.
    QJsonObject object{{QStringLiteral("title"), QStringLiteral("Riunione è/ok")},
        {QStringLiteral("folder"), QStringLiteral("Clienti")},
        {QStringLiteral("publishedURL"), QStringLiteral("https://s.it/a/b")},
        {QStringLiteral("duration"), 12.5},
        {QStringLiteral("formatDone"), 3},
        {QStringLiteral("audioHeld"), true}};
    (void)MeetingStore::writeMeta(m.folder, object);
    // The byte form is fixed: no spaces, slashes escaped, and letters beyond ASCII as plain UTF-8,
    // here C3 A8 for "è".
    EXPECT_EQ(metaBytes(m.folder),
        QByteArray(R"({"audioHeld":true,"duration":12.5,"folder":"Clienti","formatDone":3,)"
                   R"("publishedURL":"https:\/\/s.it\/a\/b","title":"Riunione )")
            + "\xC3\xA8" + R"(\/ok"})");
    EXPECT_EQ(MetaFile::read(m.folder), object);

    // Removing the last key removes the file; a later read is the empty object.
    (void)MeetingStore::writeMeta(m.folder, QJsonObject{{QStringLiteral("title"), QStringLiteral("x")}});
    // The callback edits the object in place; returning true has the result saved.
    MetaFile::update(m.folder, [](QJsonObject &meta) {
        meta.remove(QStringLiteral("title"));
        return true;
    });
    EXPECT_FALSE(hasMeta(m.folder));
    EXPECT_TRUE(MetaFile::read(m.folder).isEmpty());
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(MeetingMetaTest, DamagedFileIsNeverReplaced)
{
    MeetingStore store;
    // Four kinds of damage: valid JSON that is not an object, no JSON at all, bytes that are not
    // UTF-8 inside otherwise sound JSON, and an object cut short.
    const QList<QByteArray> damaged = {
        R"([{"title":"x"}])",
        "non è JSON",
        "{\"title\":\"\xff\xfe\",\"duration\":5}",
        R"({"title":)",
    };
    struct Writer {
        const char *name;
        std::function<void(const Meeting &)> write;
    };
    // The writers differ in what they do to a sound file: some set a key, some only take keys
    // away, and writing the empty object would remove the file. None may touch a damaged one.
    const Writer writers[] = {
        // Written on the store's write thread.
        {"rename",
            [&](const Meeting &m) {
                (void)store.rename(m, QStringLiteral("Nuovo"));
                // The bytes and the log are checked right after this call, so the queued write has
                // to be over by then.
                store.waitForWrites();
            }},
        {"setDate",
            [&](const Meeting &m) {
                (void)store.setDate(m, QDateTime::fromSecsSinceEpoch(1));
                store.waitForWrites();
            }},
        {"setDuration", [](const Meeting &m) { (void)MeetingStore::setDuration(30, m.folder); }},
        {"setTemplate", [](const Meeting &m) { (void)MeetingStore::setTemplate(QStringLiteral("t"), m); }},
        {"setSummaryTruncated", [](const Meeting &m) { (void)MeetingStore::setSummaryTruncated(true, m.folder); }},
        {"clearPublished", [&](const Meeting &m) { (void)store.clearPublished(m); }},
        {"clearFormattedProgress", [](const Meeting &m) { (void)MeetingStore::clearFormattedProgress(m); }},
        {"writeMeta",
            [](const Meeting &m) {
                (void)MeetingStore::writeMeta(m.folder, {{QStringLiteral("a"), 1}});
            }},
        {"writeMeta empty", [](const Meeting &m) { (void)MeetingStore::writeMeta(m.folder, {}); }},
    };
    for (const QByteArray &bytes : damaged) {
        for (const Writer &w : writers) {
            SCOPED_TRACE(std::string(w.name) + " over " + bytes.toStdString());
            const Meeting m = make(bytes);
            // Cleared after make(), so that the lines counted below come from the writer alone.
            m_log.clear();
            w.write(m);
            EXPECT_EQ(metaBytes(m.folder), bytes);
            // One line says why; a change the user asked for (the title, the date) shows its notice
            // besides.
            const bool asked = std::string(w.name) == "rename" || std::string(w.name) == "setDate";
            // ASSERT rather than EXPECT, because the next line reads the first entry.
            ASSERT_EQ(m_log.size(), asked ? 2 : 1) << m_log.join(u'\n').toStdString();
            EXPECT_TRUE(m_log[0].startsWith(u"[sync] ")) << m_log[0].toStdString();
            // Readers see the empty object.
            EXPECT_TRUE(MetaFile::read(m.folder).isEmpty());
        }
    }
}

TEST_F(MeetingMetaTest, WritersSayWhyNothingWasWritten)
{
    MeetingStore store;
    // Holds keys for both clearing writers to remove and a title that stays, so each writer in the
    // table has something to change.
    const QByteArray full = R"({"formatDone":1,"formatRawLen":3,"formatTotal":2,"publishedId":"p","title":"T"})";
    struct Writer {
        const char *name;
        std::function<StoreResult(const Meeting &)> write;
        bool removes = false; // nothing to remove from a file that is not there
    };
    const Writer writers[] = {
        {"setTemplate", [](const Meeting &m) { return MeetingStore::setTemplate(QStringLiteral("t"), m); }},
        {"setDetail", [](const Meeting &m) { return MeetingStore::setDetail(SummaryDetail::sintetico, m); }},
        {"setSummaryTruncated", [](const Meeting &m) { return MeetingStore::setSummaryTruncated(true, m.folder); }},
        {"setAudioHeld", [](const Meeting &m) { return MeetingStore::setAudioHeld(true, m.folder); }},
        {"clearFormattedProgress", [](const Meeting &m) { return MeetingStore::clearFormattedProgress(m); }, true},
        {"clearPublished", [&](const Meeting &m) { return store.clearPublished(m); }, true},
    };
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.name);
        // A damaged file is kept: the change is not saved.
        Meeting m = make("{\"title\":\"\xff\"}");
        StoreResult result = w.write(m);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, StoreError::Kind::notSaved);
        EXPECT_EQ(metaBytes(m.folder), "{\"title\":\"\xff\"}");

        // A file where the meeting folder was: the write itself fails.
        if (!w.removes) {
            // With a plain file in place of the folder, "meta.json" can be neither read nor
            // created below it. The file itself must keep its bytes.
            m = make(full);
            ASSERT_TRUE(QDir(m.folder).removeRecursively());
            writeFile(m.folder, full);
            result = w.write(m);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind, StoreError::Kind::notSaved);
            EXPECT_EQ(readFile(m.folder), full);
            // make() does not clear a plain file, so it is removed here to let the folder be
            // created again.
            ASSERT_TRUE(QFile::remove(m.folder));
        }

        // On a sound file the same writers succeed and do change the bytes, which shows that the
        // refusals above came from the damage.
        m = make(full);
        EXPECT_TRUE(w.write(m));
        EXPECT_NE(metaBytes(m.folder), full);
    }

    // The title and the date are shown at once and written on the store's write thread: what
    // could not be written there is told, and the row reads what the disk holds.
    struct Asked {
        const char *name;
        std::function<StoreResult(const Meeting &)> write;
        const char *told;
    };
    // Both calls return success even when the write will fail, since the failure is known only
    // later on the write thread. The text listed is what the log must then hold.
    const Asked asked[] = {
        {"rename", [&](const Meeting &m) { return store.rename(m, QStringLiteral("Nuovo")); }, "Titolo non salvato"},
        {"setDate",
            [&](const Meeting &m) { return store.setDate(m, QDateTime::fromSecsSinceEpoch(1)); },
            "Data non salvata"},
    };
    for (const Asked &a : asked) {
        SCOPED_TRACE(a.name);
        for (const bool folderIsAFile : {false, true}) {
            Meeting m = make(folderIsAFile ? full : QByteArray("{\"title\":\"\xff\"}"));
            // Taken before the folder is swapped for a file; used only for the damaged
            // "meta.json", which must come out unchanged.
            const QByteArray before = metaBytes(m.folder);
            if (folderIsAFile) {
                ASSERT_TRUE(QDir(m.folder).removeRecursively());
                writeFile(m.folder, full);
            }
            m_log.clear();
            ASSERT_TRUE(a.write(m));
            store.waitForWrites();
            // Told exactly once for each failed write.
            EXPECT_EQ(m_log.filter(QString::fromUtf8(a.told)).size(), 1) << m_log.join(u'\n').toStdString();
            if (folderIsAFile) {
                EXPECT_EQ(readFile(m.folder), full);
                ASSERT_TRUE(QFile::remove(m.folder));
            } else {
                EXPECT_EQ(metaBytes(m.folder), before);
            }
        }
        // A failed write must not stop later ones: the same store saves the change once the folder
        // is sound.
        const Meeting m = make(full);
        ASSERT_TRUE(a.write(m));
        store.waitForWrites();
        EXPECT_NE(metaBytes(m.folder), full);
    }

    // A blank title is refused before anything is read.
    const Meeting m = make(full);
    const StoreResult blank = store.rename(m, QStringLiteral(" \n"));
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), StoreError::refused());
    EXPECT_EQ(metaBytes(m.folder), full);
}

TEST_F(MeetingMetaTest, MissingOrEmptyFileStartsFromTheEmptyObject)
{
    // In order: no file, a file of zero bytes, a file of blanks only. None of them counts as
    // damage, so the write goes through and nothing is logged.
    for (const QByteArray &bytes : {QByteArray(), QByteArray(""), QByteArray(" \n")}) {
        SCOPED_TRACE(bytes.toStdString());
        const Meeting m = make(bytes);
        EXPECT_TRUE(MeetingStore::setDuration(12.5, m.folder));
        EXPECT_EQ(metaBytes(m.folder), R"({"duration":12.5})");
    }
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(MeetingMetaTest, WritersKeepKeysTheyDoNotKnow)
{
    // The unknown "zeta" and the "trashed" flag must survive both writers. The duration is text
    // here and comes back as a number; the title loses its outer blanks.
    const Meeting m = make(R"({"zeta":{"a":[1,2]},"trashed":true,"title":"Vecchio","duration":"7"})");
    MeetingStore store;
    EXPECT_TRUE(store.rename(m, QStringLiteral("  Nuovo titolo \n")));
    store.waitForWrites();
    EXPECT_TRUE(MeetingStore::setDuration(90, m.folder));
    EXPECT_EQ(metaBytes(m.folder), R"({"duration":90,"title":"Nuovo titolo","trashed":true,"zeta":{"a":[1,2]}})");
    ASSERT_EQ(store.meetings().size(), 1);
    EXPECT_EQ(store.meetings()[0].title, u"Nuovo titolo");
}

TEST_F(MeetingMetaTest, RenameAndDurationIgnoreEmptyValues)
{
    const Meeting m = make();
    MeetingStore store;
    int reloads = 0;
    QObject::connect(&store, &MeetingStore::meetingsReloaded, &store, [&] { ++reloads; });
    // Refused before anything changes, so listeners hear of no reload.
    EXPECT_FALSE(store.rename(m, QStringLiteral(" \n\t ")));
    EXPECT_EQ(reloads, 0);
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Zero, negative, infinite and not-a-number lengths are all turned down, and no file comes
    // into being for them.
    for (const double seconds : {0.0, -4.0, infinity, -infinity, std::numeric_limits<double>::quiet_NaN()})
        (void)MeetingStore::setDuration(seconds, m.folder);
    EXPECT_FALSE(hasMeta(m.folder));

    int decisionLists = 0;
    QObject::connect(&store, &MeetingStore::decisionsChanged, &store, [&] { ++decisionLists; });
    // One bullet under the decisions heading gives the store one decision, whose date can then be
    // followed.
    writeFile(m.folder + QStringLiteral("/notes.md"), "# T\n## Decisioni\n- Si parte\n");
    // The milliseconds must survive: 1735732800500 ms is stored as 1735732800.5 seconds and read
    // back to the same instant.
    EXPECT_TRUE(store.setDate(m, QDateTime::fromMSecsSinceEpoch(1735732800500)));
    store.waitForWrites();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(metaBytes(m.folder), R"({"dateOverride":1735732800.5})");
    EXPECT_EQ(store.meetings()[0].date.toMSecsSinceEpoch(), 1735732800500);
    // The decisions carry the new date at once.
    EXPECT_EQ(decisionLists, 1);
    ASSERT_EQ(store.decisions().size(), 1);
    EXPECT_EQ(store.decisions()[0].meetingDate.toMSecsSinceEpoch(), 1735732800500);

    // Infinity leaves a file that exists as it was: the writer would print it as null.
    EXPECT_FALSE(MeetingStore::setDuration(infinity, m.folder));
    EXPECT_EQ(metaBytes(m.folder), R"({"dateOverride":1735732800.5})");
}

TEST_F(MeetingMetaTest, TrueOnlyFlags)
{
    // A non-canonical byte form shows whether a call rewrote the file.
    const QByteArray loose = R"({ "title" : "x" })";
    // Switching off a flag that is not there writes nothing. A rewrite would have dropped the
    // blanks and given {"title":"x"}.
    Meeting m = make(loose);
    EXPECT_TRUE(MeetingStore::setSummaryTruncated(false, m.folder));
    EXPECT_TRUE(MeetingStore::setAudioHeld(false, m.folder));
    EXPECT_EQ(metaBytes(m.folder), loose);

    // Nor does it create a file where there was none.
    m = make();
    EXPECT_TRUE(MeetingStore::setSummaryTruncated(false, m.folder));
    EXPECT_FALSE(hasMeta(m.folder));

    // Setting a flag that is already true leaves the bytes alone as well.
    const QByteArray alreadyTrue = R"({ "summaryTruncated" : true })";
    m = make(alreadyTrue);
    EXPECT_TRUE(MeetingStore::setSummaryTruncated(true, m.folder));
    EXPECT_EQ(metaBytes(m.folder), alreadyTrue);
    EXPECT_TRUE(MeetingStore::summaryTruncated(m));
    // The flag was the only key, so taking it away removes the whole file.
    EXPECT_TRUE(MeetingStore::setSummaryTruncated(false, m.folder));
    EXPECT_FALSE(hasMeta(m.folder));
    EXPECT_FALSE(MeetingStore::summaryTruncated(m));

    // Only the JSON value true counts as set. The text "yes" reads as false and is left alone when
    // the flag is switched off, but is replaced when it is switched on.
    m = make(R"({"audioHeld":"yes"})");
    EXPECT_TRUE(MeetingStore::setAudioHeld(false, m.folder));
    EXPECT_EQ(metaBytes(m.folder), R"({"audioHeld":"yes"})");
    EXPECT_FALSE(MeetingStore::audioHeldElsewhere(m));
    EXPECT_TRUE(MeetingStore::setAudioHeld(true, m.folder));
    EXPECT_EQ(metaBytes(m.folder), R"({"audioHeld":true})");
    EXPECT_TRUE(MeetingStore::audioHeldElsewhere(m));
}

TEST_F(MeetingMetaTest, TemplateAndDetailFallBackToTheSettings)
{
    MeetingStore store;
    // With neither a meeting value nor a setting, the built-in defaults apply.
    EXPECT_EQ(store.templateID(make()), u"generale");
    EXPECT_EQ(store.detail(make()), SummaryDetail::standard);
    Defaults::shared().set(QStringLiteral("noteTemplate"), QStringLiteral("cliente"));
    Defaults::shared().set(QStringLiteral("summaryDetail"), QStringLiteral("sintetico"));
    EXPECT_EQ(store.templateID(make()), u"cliente");
    EXPECT_EQ(store.detail(make()), SummaryDetail::sintetico);

    // Once set, the providers come before the stored settings, which still say "cliente" and
    // "sintetico".
    store.setDefaultTemplateIDProvider([] { return QStringLiteral("riunione"); });
    store.setDefaultDetailProvider([] { return SummaryDetail::dettagliato; });
    struct Case {
        QByteArray meta;
        QString templateID;
        SummaryDetail detail;
    };
    // An empty template is a choice and is kept, while a value that is not text falls back to the
    // provider. For the detail, unknown text such as "Sintetico" with a capital gives the standard
    // level, but a number gives the provider's "dettagliato".
    const Case cases[] = {
        {QByteArray(), QStringLiteral("riunione"), SummaryDetail::dettagliato},
        {R"({"template":"","detail":"sintetico"})", QString(), SummaryDetail::sintetico},
        {R"({"template":"colloquio","detail":"dettagliato"})", QStringLiteral("colloquio"), SummaryDetail::dettagliato},
        {R"({"template":3,"detail":"Sintetico"})", QStringLiteral("riunione"), SummaryDetail::standard},
        {R"({"detail":2})", QStringLiteral("riunione"), SummaryDetail::dettagliato},
        {R"({"detail":"standard"})", QStringLiteral("riunione"), SummaryDetail::standard},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.meta.toStdString());
        const Meeting m = make(c.meta);
        EXPECT_EQ(store.templateID(m), c.templateID);
        EXPECT_EQ(store.detail(m), c.detail);
    }

    const Meeting m = make();
    EXPECT_TRUE(MeetingStore::setTemplate(QStringLiteral("breve"), m));
    EXPECT_TRUE(MeetingStore::setDetail(SummaryDetail::sintetico, m));
    EXPECT_EQ(metaBytes(m.folder), R"({"detail":"sintetico","template":"breve"})");
}

TEST_F(MeetingMetaTest, FormattedProgress)
{
    using P = MeetingStore::FormattedProgress;
    struct Case {
        QByteArray meta;
        std::optional<P> progress;
    };
    // Progress exists only while done is below total and all three keys hold whole numbers: 100.0
    // passes as 100, but 2.5 and the text "2" do not. With 5 of 5 done there is nothing to resume.
    const Case cases[] = {
        {R"({"formatDone":5,"formatTotal":5,"formatRawLen":100})", std::nullopt},
        {R"({"formatDone":2,"formatTotal":5})", std::nullopt},
        {R"({"formatDone":2,"formatTotal":5,"formatRawLen":100})", P{2, 5, 100}},
        {R"({"formatDone":2,"formatTotal":5,"formatRawLen":100.0})", P{2, 5, 100}},
        {R"({"formatDone":2.5,"formatTotal":5,"formatRawLen":100})", std::nullopt},
        {R"({"formatDone":"2","formatTotal":5,"formatRawLen":100})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.meta.toStdString());
        EXPECT_EQ(MeetingStore::formattedProgress(make(c.meta)), c.progress);
    }

    const Meeting m = make(R"({"title":"T"})");
    // The text goes to its own file and the three counters to "meta.json", next to the title
    // already there.
    ASSERT_TRUE(MeetingStore::saveFormattedProgress(QStringLiteral("testo"), 1, 4, 250, m));
    EXPECT_EQ(readFile(m.folder + QStringLiteral("/transcript-formatted.txt")), "testo");
    EXPECT_EQ(MeetingStore::formattedProgress(m), (P{1, 4, 250}));
    // Clearing takes away the counters only; the title stays.
    EXPECT_TRUE(MeetingStore::clearFormattedProgress(m));
    EXPECT_EQ(metaBytes(m.folder), R"({"title":"T"})");

    // A failed text write leaves "meta.json" alone.
    ASSERT_TRUE(QFile::remove(m.folder + QStringLiteral("/transcript-formatted.txt")));
    // A folder under the name of the text file makes that write fail, so the counters must not be
    // saved for a text that is not there.
    ASSERT_TRUE(QDir().mkpath(m.folder + QStringLiteral("/transcript-formatted.txt")));
    EXPECT_FALSE(MeetingStore::saveFormattedProgress(QStringLiteral("testo"), 2, 4, 250, m));
    EXPECT_EQ(metaBytes(m.folder), R"({"title":"T"})");
}

TEST_F(MeetingMetaTest, PublicationState)
{
    // The well-known SHA-256 value of "abc" pins the algorithm and the lower-case hex form.
    EXPECT_EQ(MeetingStore::contentHash(QStringLiteral("abc")),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    const QString note = QStringLiteral("# Nota");
    const QString hash = MeetingStore::contentHash(note);
    struct Case {
        QByteArray meta;
        bool stale;
    };
    // A note is stale only when the meeting has a published id and a hash, and the hash differs
    // from the note's. The first case has a differing hash but no id, so it is not stale.
    const Case cases[] = {
        {"{\"publishedHash\":\"" + hash.toLatin1() + "0\"}", false}, // no publishedId
        {R"({"publishedId":"p"})", false}, // no hash
        {"{\"publishedId\":\"p\",\"publishedHash\":\"" + hash.toLatin1() + "\"}", false},
        {R"({"publishedId":"p","publishedHash":"0"})", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.meta.toStdString());
        EXPECT_EQ(MeetingStore::publishedIsStale(make(c.meta), note), c.stale);
    }

    MeetingStore store;
    // Every published key has to go, including the transcript flag, and the title has to stay.
    const Meeting m = make(
        R"({"publishedId":"p","publishedURL":"u","publishedKey":"k","publishedHash":"h","publishedTranscript":true,"title":"T"})");
    EXPECT_TRUE(store.clearPublished(m));
    EXPECT_EQ(metaBytes(m.folder), R"({"title":"T"})");
    // The row in the store's list loses its published id too, not only the file.
    ASSERT_EQ(store.meetings().size(), 1);
    EXPECT_FALSE(store.meetings()[0].publishedId);
}

TEST_F(MeetingMetaTest, DurationFromMetaOrAudio)
{
    Meeting m = make(R"({"duration":42.5})");
    EXPECT_EQ(MeetingStore::duration(m), 42.5);

    // A stored zero counts as no length, and with no audio in the folder there is nothing to fall
    // back on.
    m = make(R"({"duration":0})");
    EXPECT_FALSE(MeetingStore::duration(m));
    // 1323000 units at 44100 a second make 30 seconds.
    writeFile(m.folder + QStringLiteral("/audio.m4a"), m4a(44100, 441000 * 3));
    EXPECT_DOUBLE_EQ(MeetingStore::duration(m).value_or(-1), 30.0);
    // The mixed track comes before "audio.m4a" when both are there: 40000 frames at 16000 Hz make
    // 2.5 seconds.
    writeFile(m.folder + QStringLiteral("/mixed_16k.wav"), wav(16000, 1, 16000 * 2 + 8000));
    EXPECT_DOUBLE_EQ(MeetingStore::duration(m).value_or(-1), 2.5);

    const QString stereo = tempPath(QStringLiteral("stereo.wav"));
    writeFile(stereo, wav(48000, 2, 24000));
    EXPECT_DOUBLE_EQ(MeetingStore::wavDuration(stereo).value_or(-1), 0.5);
    const QString large = tempPath(QStringLiteral("rf64.wav"));
    // 4000 frames at 8000 Hz. Taking the 0xFFFFFFFF in the data header for the size would give a
    // far greater length than 0.5.
    writeFile(large, rf64(8000, 1, 4000));
    EXPECT_DOUBLE_EQ(MeetingStore::wavDuration(large).value_or(-1), 0.5);
    const QString garbage = tempPath(QStringLiteral("rumore.wav"));
    // Carries the right tags but ends at "data", with neither a format nor a size.
    writeFile(garbage, "RIFF....WAVEdata");
    EXPECT_FALSE(MeetingStore::wavDuration(garbage));
    EXPECT_FALSE(MeetingStore::wavDuration(tempPath(QStringLiteral("manca.wav"))));
    // A rate of zero must give no length instead of a division by zero.
    const QString zeroRate = tempPath(QStringLiteral("zero.wav"));
    writeFile(zeroRate, wav(0, 1, 10));
    EXPECT_FALSE(MeetingStore::wavDuration(zeroRate));
}

TEST_F(MeetingMetaTest, DamagedMpeg4LengthsReadAsNone)
{
    const auto be64 = [](quint64 v) -> QByteArray { return be32(quint32(v >> 32)) + be32(quint32(v)); };
    // Version 1 of the media header: one version byte, 19 zero bytes for the flags and two 64-bit
    // times, then a 32-bit timescale and a 64-bit duration.
    const auto mdhd1 = [&](quint32 timescale, quint64 duration) -> QByteArray {
        const QByteArray hdlr = box("hdlr", QByteArray(8, '\0') + "soun" + QByteArray(12, '\0'));
        const QByteArray mdhd
            = box("mdhd", QByteArray(1, '\1') + QByteArray(19, '\0') + be32(timescale) + be64(duration));
        return box("ftyp", QByteArray("M4A ") + be32(0)) + box("moov", box("trak", box("mdia", hdlr + mdhd)));
    };
    const struct {
        const char *name;
        QByteArray bytes;
        double seconds; // negative: no length
    } cases[] = {
        // A 64-bit box size near 2^63: offset + size would overflow.
        {"overflow", QByteArray::fromHex("00000010667479704d34412000000000000000016d6f6f767ffffffffffffff0"), -1},
        // A version-1 duration of 2^63 would give a negative frame count.
        {"negative",
            QByteArray::fromHex("00000010667479704d34412000000000000000606d6f6f76000000587472616b000000506d6469610000"
                                "002068646c720000000000000000736f756e000000000000000000000000000000286d6468640100"
                                "0000000000000000000000000000000000000000bb808000000000000000"),
            -1},
        {"zero_timescale", mdhd1(0, 1000), -1},
        {"beyond_range", mdhd1(48000, quint64(1) << 63), -1},
        {"version_1", mdhd1(48000, 48000 * 90), 90},
        {"beyond_file", box("ftyp", QByteArray("M4A ") + be32(0)) + be32(4096) + "moov", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tempPath(QString::fromLatin1(c.name) + QStringLiteral(".m4a"));
        writeFile(path, c.bytes);
        // Exact comparison holds here: 48000 * 90 units at 48000 a second make 90, and a missing
        // length turns into the -1 of the table.
        EXPECT_EQ(MeetingStore::wavDuration(path).value_or(-1), c.seconds);
    }
}

} // namespace
