/*
 * Pins the built-in note templates, the summary detail levels, the dating of lesson titles and the
 * link between recording use and default template. The template tests read one shared list and
 * work outward: heading skeleton, focus rule, then the prompt that joins them. Long Italian texts
 * are held by grapheme count plus a few openings and endings, so a rewording that changes a length
 * needs a new number here. The title and recording-use tests go through the shared Defaults store
 * and run on the NorvaneTest fixture.
 */
#include "Core/ai/NoteTemplate.h"
#include "Core/ai/AIManager.h"
#include "Core/ai/RecordingUse.h"
#include "Core/ai/SummaryDetail.h"
#include "Core/base/Defaults.h"
#include "Core/base/TextKit.h"
#include "tests/ai/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QTimeZone>

namespace {

// An unknown id gives a null string, which cannot match the non-empty rule expected below, so a
// mistyped id fails instead of passing unnoticed.
QString focusOf(const QString &id)
{
    for (const NoteTemplate &t : NoteTemplate::all())
        if (t.id == id)
            return t.focusRule;
    return {};
}

TEST(NoteTemplates, BuiltInsInPickerOrder)
{
    QStringList ids;
    QStringList names;
    for (const NoteTemplate &t : NoteTemplate::all()) {
        ids.append(t.id);
        names.append(t.name);
    }
    // Joining the ids into one string checks order, number and spelling together: a template
    // added, dropped or moved changes the joined text.
    EXPECT_EQ(ids.join(QLatin1Char(',')), QStringLiteral("generale,riunione,lezione,commerciale,intervista,uno-a-uno"));
    EXPECT_EQ(names.join(QLatin1Char(',')),
        QStringLiteral("Generale,Riunione interna,Lezione,Commerciale,Intervista,1:1"));
    EXPECT_EQ(NoteTemplate::generale().id, QStringLiteral("generale"));
    EXPECT_EQ(NoteTemplate::riunione().id, QStringLiteral("riunione"));
    EXPECT_EQ(NoteTemplate::lezione().id, QStringLiteral("lezione"));
    EXPECT_EQ(NoteTemplate::commerciale().id, QStringLiteral("commerciale"));
    EXPECT_EQ(NoteTemplate::intervista().id, QStringLiteral("intervista"));
    // Compares addresses, not contents: the accessor must hand out a reference into the same list
    // that all() returns, so returning a copy from either would fail here.
    EXPECT_EQ(&NoteTemplate::lezione(), &NoteTemplate::all().at(2)); // created once
}

TEST(NoteTemplates, StructuresAreHeadingSkeletonsWithoutFinalLineFeed)
{
    // A skeleton has a title line, a summary line and two lines per section, so "generale" with
    // three sections gives 2 + 3 * 2 = 8 and "lezione" with six gives 14.
    const QMap<QString, int> lineCounts{{QStringLiteral("generale"), 8},
        {QStringLiteral("riunione"), 10},
        {QStringLiteral("lezione"), 14},
        {QStringLiteral("commerciale"), 12},
        {QStringLiteral("intervista"), 12},
        {QStringLiteral("uno-a-uno"), 12}};
    for (const NoteTemplate &t : NoteTemplate::all()) {
        SCOPED_TRACE(t.id.toStdString());
        const QStringList lines = t.structure.split(QLatin1Char('\n'));
        // value() yields 0 for an id missing from the table, so a new template fails here until it
        // gets a row.
        EXPECT_EQ(lines.size(), lineCounts.value(t.id));
        EXPECT_FALSE(t.structure.endsWith(QLatin1Char('\n')));
        EXPECT_TRUE(lines.first().startsWith(QLatin1String("# ")));
        EXPECT_TRUE(lines.at(1).startsWith(QLatin1String("**Riassunto:** ")));
        for (qsizetype i = 2; i < lines.size(); i += 2) {
            EXPECT_TRUE(lines.at(i).startsWith(QLatin1String("## "))) << lines.at(i).toStdString();
            EXPECT_TRUE(lines.at(i + 1).startsWith(QLatin1String("- "))) << lines.at(i + 1).toStdString();
        }
        EXPECT_EQ(t.sourceNoun,
            t.id == QLatin1String("lezione") ? QStringLiteral("una lezione scolastica")
                                             : QStringLiteral("una riunione"));
    }
    // Compared in full because the placeholder is itself an instruction: the homework section must
    // stay even when empty, and then holds a plain sentence with no box, so that no task is made
    // from it.
    EXPECT_EQ(NoteTemplate::lezione().structure.split(QLatin1Char('\n')).last(),
        QStringLiteral(
            "- [ ] cosa è stato assegnato, con la data di consegna se citata (questa sezione NON va mai "
            "omessa: se non è stato assegnato niente, sotto il titolo scrivi soltanto la frase «Nessun "
            "compito detto durante la registrazione.» come testo semplice, senza casella e senza trattino)"));
}

TEST(NoteTemplates, FocusRulesHaveTheirLengthAndOpenings)
{
    const QString work = focusOf(QStringLiteral("generale"));
    EXPECT_EQ(TextKit::graphemeCount(work), 231);
    EXPECT_TRUE(work.startsWith(QLatin1String("Resta sul contenuto di LAVORO: ")));
    EXPECT_TRUE(work.endsWith(QStringLiteral("«A margine:».")));
    // The four other meeting templates share the rule of "generale" word for word; only the lesson
    // has its own, checked below.
    for (const char *id : {"riunione", "commerciale", "intervista", "uno-a-uno"})
        EXPECT_EQ(focusOf(QString::fromLatin1(id)), work) << id;

    const QString lesson = NoteTemplate::lezione().focusRule;
    // Graphemes, not UTF-16 units, are counted: a sign followed by a variation selector, as in the
    // warning sign below, counts once although it takes two units.
    EXPECT_EQ(TextKit::graphemeCount(lesson), 462);
    EXPECT_TRUE(lesson.startsWith(QLatin1String("Resta sul contenuto DIDATTICO:")));
    EXPECT_TRUE(lesson.contains(QStringLiteral("⚠️ ECCEZIONE IMPORTANTE:")));
}

TEST(NoteTemplates, SystemPromptIsAssembledInOrder)
{
    const NoteTemplate &t = NoteTemplate::commerciale();
    const QString prompt = t.systemPrompt();
    const QString head = QStringLiteral(
        "Sei un assistente che trasforma la trascrizione grezza di una riunione in note chiare e strutturate. Rispondi "
        "SOLO con le note in formato Markdown, senza preamboli né commenti. Usa questa struttura:\n");
    // Fatal on failure, since the offsets below are computed from the sizes of these two parts and
    // would cut the prompt at the wrong places.
    ASSERT_TRUE(prompt.startsWith(head + t.structure + QLatin1Char('\n')));
    // Points at the line feed right after the structure, not past it; that is why the rules slice
    // begins with a line feed.
    const qsizetype rulesStart = head.size() + t.structure.size();
    const qsizetype focusStart = prompt.indexOf(t.focusRule, rulesStart);
    // indexOf gives -1 when the focus rule is absent, so this also stops the test before mid()
    // gets a meaningless length.
    ASSERT_GT(focusStart, rulesStart);
    const QString rules = prompt.mid(rulesStart, focusStart - rulesStart);
    EXPECT_EQ(TextKit::graphemeCount(rules), 474);
    EXPECT_TRUE(rules.startsWith(QLatin1Char('\n')));
    EXPECT_TRUE(rules.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(rules.contains(QStringLiteral(
        "\nOgni riga con la casella «- [ ]» diventa un'attività da fare nell'app: usala SOLO per cose concrete da "
        "fare. "
        "Se in una sezione con le caselle non c'è niente da mettere, dillo con una sola riga di testo semplice (per "
        "esempio «Nessuna azione emersa.»), senza casella e senza trattino.\n")));
    // What remains after the focus rule is the quotation rule. It starts with a space, so it
    // continues the same paragraph instead of opening a new one.
    const QString quotation = prompt.mid(focusStart + t.focusRule.size());
    EXPECT_EQ(TextKit::graphemeCount(quotation), 255);
    EXPECT_TRUE(quotation.startsWith(QLatin1Char(' ')));
    EXPECT_TRUE(quotation.contains(QStringLiteral("«…»")));

    // The source noun is put into the opening sentence: "una lezione scolastica" replaces "una
    // riunione" here.
    EXPECT_TRUE(NoteTemplate::lezione().systemPrompt().startsWith(
        QStringLiteral("Sei un assistente che trasforma la trascrizione grezza di una lezione scolastica in note")));
}

TEST(SummaryDetailTest, LabelsDirectivesAndRawValues)
{
    struct Row {
        SummaryDetail detail;
        const char *raw;
        const char *label;
        int length;
        const char *opening;
    };
    // The opening need not repeat the raw value: the directive for "dettagliato" announces its
    // level as "massimo".
    const Row rows[] = {
        {SummaryDetail::sintetico, "sintetico", "Sintetico", 126, "\n\nLIVELLO DI DETTAGLIO: sintetico."},
        {SummaryDetail::standard, "standard", "Standard", 301, "\n\nLIVELLO DI DETTAGLIO: standard."},
        {SummaryDetail::dettagliato, "dettagliato", "Dettagliato", 238, "\n\nLIVELLO DI DETTAGLIO: massimo."},
    };
    // Must be fatal, because the loop indexes allCases() up to 2.
    ASSERT_EQ(SummaryDetails::allCases().size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        const Row &row = rows[i];
        EXPECT_EQ(SummaryDetails::allCases().at(i), row.detail);
        EXPECT_EQ(SummaryDetails::rawValue(row.detail), QLatin1String(row.raw));
        EXPECT_EQ(SummaryDetails::fromRaw(QLatin1String(row.raw)), row.detail);
        EXPECT_EQ(SummaryDetails::label(row.detail), QLatin1String(row.label));
        const QString directive = SummaryDetails::directive(row.detail);
        EXPECT_EQ(TextKit::graphemeCount(directive), row.length) << row.raw;
        EXPECT_TRUE(directive.startsWith(QLatin1String(row.opening))) << row.raw;
    }
    EXPECT_TRUE(SummaryDetails::directive(SummaryDetail::sintetico).contains(QLatin1String("2-4 frasi")));
    // Parsing is exact: a label with its capital, a word found only in a directive, an empty
    // string and a leading space are all rejected rather than mapped to a default.
    for (const char *other : {"Standard", "massimo", "", " standard"})
        EXPECT_FALSE(SummaryDetails::fromRaw(QLatin1String(other))) << other;
}

class DatingLessonTitleTest : public NorvaneTest
{
protected:
    // Mid-morning in Rome is 09:30 in UTC, so the expected day is the 14th in either zone.
    static QDateTime lessonDay() { return QDateTime(QDate(2024, 12, 14), QTime(10, 30), QTimeZone("Europe/Rome")); }
};

TEST_F(DatingLessonTitleTest, DatesTheFirstTitleInTheInterfaceLanguage)
{
    // Only the first level-one heading is dated, even when it is not the first line. Its trailing
    // space and tab are dropped before the date goes on, while the double space after "#" stays.
    const QString note = QStringLiteral("Intro\n#  Storia — Rinascimento \t\n## Concetti chiave\n# Seconda parte");
    EXPECT_EQ(NoteTemplate::datingLessonTitle(note, QStringLiteral("lezione"), lessonDay()),
        QStringLiteral("Intro\n#  Storia — Rinascimento · 14 dicembre\n## Concetti chiave\n# Seconda parte"));

    // The language is read at each call, so setting it now changes the month name from "dicembre"
    // to "December" for the next title.
    Defaults::shared().set(QStringLiteral("appLanguage"), QStringLiteral("en"));
    EXPECT_EQ(NoteTemplate::datingLessonTitle(QStringLiteral("# History"), QStringLiteral("lezione"), lessonDay()),
        QStringLiteral("# History · 14 December"));
}

TEST_F(DatingLessonTitleTest, LeavesOtherTextsUnchanged)
{
    // A title that holds the day and month in whatever letter case, with or without the dot,
    // counts as dated. "#Storia" has no space and is no heading, and "Lezione" fails because
    // template ids are case-sensitive.
    const struct {
        const char16_t *text;
        const char *templateID;
    } cases[] = {
        {u"# Storia · 14 Dicembre\ntesto", "lezione"}, // already dated, other case
        {u"# Storia del 14 DICEMBRE", "lezione"},
        {u"## Solo sottotitoli\ntesto", "lezione"},
        {u"#Storia", "lezione"},
        {u"", "lezione"},
        {u"# Riunione", "generale"},
        {u"# Riunione", "Lezione"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(NoteTemplate::datingLessonTitle(text, QLatin1String(c.templateID), lessonDay()), text)
            << text.toStdString();
    }
}

class RecordingUseTest : public NorvaneTest
{
};

TEST_F(RecordingUseTest, IsAViewOfTheDefaultTemplate)
{
    EXPECT_EQ(RecordingUses::fromTemplateID(QStringLiteral("lezione")), RecordingUse::lezioni);
    EXPECT_EQ(RecordingUses::fromTemplateID(QStringLiteral("riunione")), RecordingUse::riunioni);
    // A template with no use of its own falls back to "tutto", so the mapping loses information:
    // several templates share one use.
    EXPECT_EQ(RecordingUses::fromTemplateID(QStringLiteral("commerciale")), RecordingUse::tutto);
    EXPECT_EQ(RecordingUses::label(RecordingUse::tutto), QStringLiteral("Di tutto"));

    Defaults::shared().set(QStringLiteral("noteTemplate"), QStringLiteral("commerciale"));
    AIManager manager;
    EXPECT_EQ(manager.recordingUse(), RecordingUse::tutto);
    // The use is already "tutto", yet setting it still replaces "commerciale" with "generale". A
    // shortcut that skips equal values would break this.
    manager.setRecordingUse(RecordingUse::tutto);
    EXPECT_EQ(manager.templateID(), QStringLiteral("generale"));
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("noteTemplate")), QStringLiteral("generale"));
    manager.setRecordingUse(RecordingUse::lezioni);
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("noteTemplate")), QStringLiteral("lezione"));
    EXPECT_EQ(manager.recordingUse(), RecordingUse::lezioni);
}

} // namespace
