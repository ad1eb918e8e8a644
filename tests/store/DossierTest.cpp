/*
 * Builds dossiers, the text that describes a meeting or calendar event with its notes, transcript,
 * attachments and related earlier meetings, and checks what gets in, in which order and at what
 * length. The clip and mode tests work on values in memory; the others write a library to disk and
 * call the store on it. Lengths are counted in grapheme clusters. When a meeting's own texts
 * exceed their shared budget, the AI note is dropped first, then the transcript is cut, then the
 * personal notes; attachments and earlier meetings get what remains.
 */
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/store/DossierBuilder.h"
#include "Core/store/MeetingDossier.h"
#include "tests/store/StoreFixture.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

// Text of exactly `count` grapheme clusters, each an emoji with a skin tone or an "e" with a
// combining accent, so that counting code units instead of clusters shows.
QString clusters(int count)
{
    QString out;
    // A pair is two clusters but six UTF-16 units: two for the e and its accent, four for the
    // emoji and its skin tone. Code that counted units would thus cut at a third of the expected
    // length.
    for (int i = 0; i < count; ++i)
        out += (i % 2) ? u"👍🏽"_qs : u"e\u0301"_qs;
    return out;
}

QByteArray bytes(const QString &text)
{
    return text.toUtf8();
}

int length(const QString &text)
{
    return TextKit::graphemeCount(text);
}

QStringList titles(const MeetingDossier &dossier)
{
    QStringList out;
    for (const auto &section : dossier.sections)
        out.append(section.title);
    return out;
}

class DossierTest : public StoreTest
{
protected:
    MeetingDossier build(MeetingStore &store, const QString &id, bool includeTranscript = true)
    {
        // The store has to read the folders just written before find() can return the meeting.
        store.reload();
        const Meeting *m = find(store, id);
        EXPECT_NE(m, nullptr);
        return QCoro::waitFor(store.dossier(*m, {}, includeTranscript, std::nullopt));
    }
};

} // namespace

TEST(MeetingDossierClipTest, KeepsBeginningAndEndWithinTheLimit)
{
    // Yields the bare notice, whose length is needed to choose the next limit.
    const QString notice = MeetingDossier::clipped(clusters(100), 10, u"della trascrizione"_qs);
    // A limit smaller than the notice leaves the notice alone.
    EXPECT_TRUE(notice.startsWith(u"\n\n[…qui manca la parte centrale della trascrizione: sopra c'è l'inizio"_qs));
    EXPECT_TRUE(notice.endsWith(u"dillo invece di dedurlo.]\n\n"_qs));
    const int noticeLength = length(notice);

    const QString text = u"ABC"_qs + clusters(1000) + u"XYZ"_qs;
    // Leaves 11 clusters for the text itself, split between its beginning and its end; both
    // three-letter markers must survive. The notice counts towards the limit.
    const QString clipped = MeetingDossier::clipped(text, noticeLength + 11, u"della trascrizione"_qs);
    EXPECT_EQ(length(clipped), noticeLength + 11);
    EXPECT_TRUE(clipped.startsWith(u"ABC"_qs));
    EXPECT_TRUE(clipped.endsWith(u"XYZ"_qs));
    // At exactly the limit the text comes back untouched, without a notice.
    EXPECT_EQ(MeetingDossier::clipped(text, length(text), u"x"_qs), text);
}

TEST(MeetingDossierModeTest, EventsAndMeetingsGiveTheirMode)
{
    using Mode = MeetingDossier::Mode;
    CalEvent call{u"e1"_qs, u"Sync"_qs, {}, {}, QUrl(u"https://zoom.us/j/1"_qs), u"Zoom"_qs, {}, {}};
    // The place spans several lines: they are trimmed, blank ones are dropped and the rest joined
    // with a comma.
    CalEvent room{u"e2"_qs, u"Board"_qs, {}, {}, std::nullopt, std::nullopt, {}, u" Sala 3\r\n\t\n Piano 2 "_qs};
    // Line and paragraph separators are whitespace too, so this place counts as not given.
    CalEvent nowhere{u"e3"_qs, u"Caffè"_qs, {}, {}, std::nullopt, std::nullopt, {}, u"\u2028 \u2029"_qs};
    Meeting linked;
    linked.meetingURL = u"https://meet.example/x"_qs;
    Meeting plain;

    // A link makes a call, and an event without one is taken as a meeting in person even when no
    // place is known. Without an event the meeting's own URL decides, with no provider name to
    // give; with neither, the mode stays unset.
    EXPECT_EQ(MeetingDossier::modeFor(call, std::nullopt), Mode::call(u"Zoom"_qs));
    EXPECT_EQ(MeetingDossier::modeFor(room, plain), Mode::inPerson(u"Sala 3, Piano 2"_qs));
    EXPECT_EQ(MeetingDossier::modeFor(nowhere, std::nullopt), Mode::inPerson(std::nullopt));
    EXPECT_EQ(MeetingDossier::modeFor(std::nullopt, linked), Mode::call(std::nullopt));
    EXPECT_EQ(MeetingDossier::modeFor(std::nullopt, plain), std::nullopt);

    MeetingDossier dossier;
    dossier.title = u"Sync"_qs;
    dossier.date = QDateTime(QDate(2026, 3, 3), QTime(10, 0));
    dossier.mode = Mode::call(u"Zoom"_qs);
    dossier.attendees = {u"Anna"_qs, u"Luca"_qs};
    dossier.sections = {{u"S"_qs, u"corpo"_qs}};
    EXPECT_EQ(dossier.text(),
        u"# Riunione: Sync\nData: 3 mar 2026\nModalità: videochiamata (Zoom)\nPartecipanti attesi: Anna, Luca\n"
        "\n---\n## S\ncorpo\n"_qs);
    // Empties the optional parts: the line of attendees and the block after the rule disappear,
    // and Progetto takes its place between date and mode.
    dossier.mode = Mode::inPerson(std::nullopt);
    dossier.attendees.clear();
    dossier.sections.clear();
    dossier.project = u"Alfa"_qs;
    EXPECT_EQ(dossier.text(),
        u"# Riunione: Sync\nData: 3 mar 2026\nProgetto: Alfa\n"
        "Modalità: incontro dal vivo, di persona (non è una videochiamata)\n"_qs);
}

// The budget table: personal notes, AI note and transcript lengths, and what comes out.
struct BudgetCase {
    // Input lengths in clusters; 0 personal notes means that no mynotes.md is written.
    int personal;
    int aiNote;
    int transcript;
    int personalOut;
    // The AI note is kept or dropped; its length is not compared.
    bool aiNoteKept;
    int transcriptOut;
    QStringList sources;
};

class DossierBudgetTest : public DossierTest, public ::testing::WithParamInterface<BudgetCase>
{
};

TEST_P(DossierBudgetTest, OwnTextsFitTheirBudget)
{
    const BudgetCase c = GetParam();
    const QString id = u"2026-03-03_10-00-00"_qs;
    QMap<QString, QByteArray> files{{u"notes.md"_qs, bytes(clusters(c.aiNote))},
        {u"transcript.txt"_qs, bytes(clusters(c.transcript))}};
    if (c.personal > 0)
        files.insert(u"mynotes.md"_qs, bytes(clusters(c.personal)));
    meeting(id, files);
    MeetingStore store;
    const MeetingDossier dossier = build(store, id);

    const auto body = [&](const QString &prefix) -> std::optional<QString> {
        for (const auto &section : dossier.sections)
            if (section.title.startsWith(prefix))
                return section.body;
        return std::nullopt;
    };
    EXPECT_EQ(body(u"I tuoi appunti"_qs).transform(length).value_or(0), c.personalOut);
    EXPECT_EQ(body(u"Nota generata"_qs).has_value(), c.aiNoteKept);
    EXPECT_EQ(body(u"Trascrizione"_qs).transform(length).value_or(0), c.transcriptOut);
    EXPECT_EQ(dossier.transcriptClipped, c.transcriptOut != c.transcript);
    // The AI note is not named as a source, even in the case that keeps it.
    EXPECT_EQ(dossier.sources, c.sources);
}

// The numbers share a budget of 49,400. First case: 71,000 in all, 61,000 without the AI note, so
// the transcript gets 49,400 - 1,000 = 48,400. Second case: 80,000, where the transcript stops
// shrinking at 24,700 and the notes get the other 24,700. Third case: 400 + 9,000 + 40,000 is
// 49,400 exactly.
INSTANTIATE_TEST_SUITE_P(Budgets,
    DossierBudgetTest,
    ::testing::Values(
        // The AI note goes first, then the transcript is cut to what the notes leave.
        BudgetCase{
            1'000, 10'000, 60'000, 1'000, false, 48'400, {u"i tuoi appunti"_qs, u"la trascrizione (in parte)"_qs}},
        // The transcript keeps at least 24,700, then the notes are cut.
        BudgetCase{40'000,
            0,
            40'000,
            24'700,
            false,
            24'700,
            {u"i tuoi appunti (in parte)"_qs, u"la trascrizione (in parte)"_qs}},
        // Exactly the budget: nothing is dropped or cut.
        BudgetCase{400, 9'000, 40'000, 400, true, 40'000, {u"i tuoi appunti"_qs, u"la trascrizione"_qs}}));

TEST_F(DossierTest, NoBudgetLeftListsAttachmentsAsLeftOutAndSkipsEarlierMeetings)
{
    const QString id = u"2026-03-03_10-00-00"_qs;
    // 60,000 clusters of transcript use up the whole budget of 49,400, so even the short piano.txt
    // finds no room.
    meeting(id,
        {{u"transcript.txt"_qs, bytes(clusters(60'000))},
            {u"meta.json"_qs, R"({"title":"Revisione budget"})"},
            {u"attachments/piano.txt"_qs, "Il piano del trimestre"},
            {u"attachments/foto.png"_qs, "\x89PNG"}});
    // Same title as the meeting above, so it would count as related if there were room.
    meeting(u"2026-02-01_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Revisione budget"})"}, {u"notes.md"_qs, "# Revisione budget\nprima"}});
    MeetingStore store;
    const MeetingDossier dossier = build(store, id);

    ASSERT_TRUE(titles(dossier).contains(u"Allegati di questa riunione"_qs));
    const QString attachments = dossier.sections.at(titles(dossier).indexOf(u"Allegati di questa riunione"_qs)).body;
    EXPECT_EQ(attachments,
        u"### Allegati di cui non so leggere il testo (immagini o formati non testuali)\n- foto.png\n"
        "### Allegati non inclusi qui per mancanza di spazio (il testo esiste)\n- piano.txt\n"
        "Se la domanda riguarda uno di questi documenti, dillo: non li hai davanti.\n"_qs);
    EXPECT_FALSE(titles(dossier).contains(u"Riunioni precedenti collegate"_qs));
    // Attachments left out are not claimed as a source.
    EXPECT_EQ(dossier.sources, (QStringList{u"la trascrizione (in parte)"_qs}));
}

TEST_F(DossierTest, ProjectContextAttachmentsAndEarlierMeetingsComeInTheirOrder)
{
    // Project texts sit in the library root, keyed by project name. The blanks around the
    // synthesis must be gone in the section.
    ASSERT_TRUE(
        FileIO::writeText(root() + u"/_synthesis.json"_qs, uR"({"Alfa":{"sig":"s","text":" Sintesi di Alfa "}})"_qs)
            .has_value());
    ASSERT_TRUE(
        FileIO::writeText(root() + u"/_dictionary.json"_qs, uR"({"Alfa":["Kubernetes","Zoë"]})"_qs).has_value());
    const QString id = u"2026-03-03_10-00-00"_qs;
    meeting(id,
        {{u"meta.json"_qs, R"({"title":"Piano Alfa","folder":"Alfa"})"},
            {u"mynotes.md"_qs, "  appunti miei \n"},
            {u"notes.md"_qs, "# Piano Alfa\nnota"},
            {u"transcript.txt"_qs, "ciao a tutti"},
            {u"attachments/a.md"_qs, "primo allegato"}});
    meeting(u"2026-02-01_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Piano Alfa","folder":"Alfa"})"},
            {u"notes.md"_qs, "# Piano Alfa\nla volta scorsa"}});
    MeetingStore store;
    const MeetingDossier dossier = build(store, id);

    // The order runs from background to the meeting itself: project, earlier meetings, own notes,
    // attachments, AI note, transcript.
    EXPECT_EQ(titles(dossier),
        (QStringList{u"Il progetto «Alfa» in sintesi"_qs,
            u"Nomi e termini di questo progetto (grafia corretta)"_qs,
            u"Riunioni precedenti collegate"_qs,
            u"I tuoi appunti su questa riunione"_qs,
            u"Allegati di questa riunione"_qs,
            u"Nota generata dall'AI per questa riunione"_qs,
            u"Trascrizione di questa riunione"_qs}));
    EXPECT_EQ(dossier.sections.at(0).body, u"Sintesi di Alfa"_qs);
    EXPECT_EQ(dossier.sections.at(1).body, u"Kubernetes, Zoë"_qs);
    EXPECT_TRUE(dossier.sections.at(2).body.startsWith(u"### Piano Alfa — "_qs));
    EXPECT_TRUE(dossier.sections.at(2).body.endsWith(u"\n# Piano Alfa\nla volta scorsa"_qs));
    EXPECT_EQ(dossier.sections.at(3).body, u"appunti miei"_qs);
    EXPECT_EQ(dossier.sections.at(4).body, u"### Allegato: a.md\nprimo allegato\n\n"_qs);
    // Sources follow an order of their own, with attachments ahead of earlier meetings, and name
    // neither the dictionary nor the AI note.
    EXPECT_EQ(dossier.sources,
        (QStringList{u"la sintesi del progetto"_qs,
            u"1 allegato"_qs,
            u"1 riunione precedente"_qs,
            u"i tuoi appunti"_qs,
            u"la trascrizione"_qs}));
    EXPECT_TRUE(dossier.hasTranscript);
}

TEST_F(DossierTest, AnEventWithoutAMeetingTakesTheCommonProjectOfRelatedMeetings)
{
    ASSERT_TRUE(FileIO::writeText(root() + u"/_dictionary.json"_qs, uR"({"Beta":["Óscar"]})"_qs).has_value());
    // Both meetings bear the event's title and belong to Beta, which gives the event its project;
    // the event itself names none.
    for (const auto &[id, project] :
        {std::pair{u"2026-02-01_10-00-00"_qs, u"Beta"_qs}, std::pair{u"2026-02-08_10-00-00"_qs, u"Beta"_qs}})
        meeting(id,
            {{u"meta.json"_qs, bytes(u"{\"title\":\"Weekly Beta\",\"folder\":\""_qs + project + u"\"}"_qs)},
                {u"notes.md"_qs, "# Weekly Beta\nx"}});
    MeetingStore store;
    store.reload();
    const CalEvent event{u"cal:ev9"_qs,
        u"Weekly Beta"_qs,
        QDateTime(QDate(2026, 3, 3), QTime(9, 0)),
        QDateTime(QDate(2026, 3, 3), QTime(10, 0)),
        std::nullopt,
        std::nullopt,
        {u"Anna"_qs},
        std::nullopt};
    const MeetingDossier dossier = QCoro::waitFor(store.dossier(event));
    EXPECT_EQ(dossier.project, u"Beta"_qs);
    EXPECT_EQ(dossier.attendees, QStringList{u"Anna"_qs});
    EXPECT_EQ(titles(dossier),
        (QStringList{u"Nomi e termini di questo progetto (grafia corretta)"_qs, u"Riunioni precedenti collegate"_qs}));
    EXPECT_EQ(dossier.sources, QStringList{u"2 riunioni precedenti"_qs});
    EXPECT_EQ(dossier.mode, MeetingDossier::Mode::inPerson(std::nullopt));

    // A meeting already made for the event carries the dossier, dated at the event's start.
    meeting(u"2026-03-03_09-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Weekly Beta","eventId":"cal:ev9"})"}});
    // Needed so that the store learns of the new folder; eventId then ties it to the event.
    store.reload();
    const MeetingDossier recorded = QCoro::waitFor(store.dossier(event));
    EXPECT_EQ(recorded.date, event.start);
    EXPECT_FALSE(recorded.hasTranscript);
}

TEST_F(DossierTest, NoteContextFitsWhatThePromptLeaves)
{
    ASSERT_TRUE(
        FileIO::writeText(root() + u"/_synthesis.json"_qs, uR"({"Alfa":{"sig":"s","text":"sintesi"}})"_qs).has_value());
    // Longer than the 12,000 allowed, so that the attachment has to be cut.
    const QString folder = meeting(u"2026-03-03_10-00-00"_qs, {{u"attachments/b.txt"_qs, bytes(clusters(20'000))}});
    // 400 characters of room: nothing.
    EXPECT_EQ(MeetingStore::noteContext(folder, u"Alfa"_qs, 49'600, 0), std::nullopt);
    const auto context = MeetingStore::noteContext(folder, u"Alfa"_qs, 1'000, 500);
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->startsWith(u"## Il progetto «Alfa» in sintesi\nsintesi\n\n## Documento allegato: b.txt\n"_qs));
    // The synthesis body takes 7 of the 12,000, which leaves 11,993 clusters for the attachment.
    // Headings and this closing notice come on top of that.
    EXPECT_TRUE(context->endsWith(u"\n[…il resto di questo documento non è incluso]"_qs));
    // The attachment takes what the 12,000 left after the synthesis.
    EXPECT_EQ(length(*context),
        length(u"## Il progetto «Alfa» in sintesi\nsintesi\n\n## Documento allegato: b.txt\n"_qs) + 12'000 - 7
            + length(u"\n[…il resto di questo documento non è incluso]"_qs));
}
