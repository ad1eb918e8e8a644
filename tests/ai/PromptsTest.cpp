/*
 * Checks the prompt texts and the builders that add directives to them. Prompts stand alone, while
 * directives open with a blank line so that they can be appended one after another. A builder
 * wraps its value in a fixed Italian sentence, or returns an empty string when it has nothing to
 * say, so its result can be appended without a test first. Much of the expected text is cut out of
 * a first result and reused, which keeps the long fixed wording out of this code.
 */
#include "Core/ai/AIService.h"
#include "Core/ai/ProfileContext.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// The literals other parts of the system (renderers, the note grammar, the transcript labels)
// depend on, in every text that must hold them.
TEST(PromptsTest, EveryTextHoldsItsLiteralsAndItsForm)
{
    struct Case {
        const char *name;
        QString text;
        bool directive; // appended to another prompt: begins with a blank line
        // The quotation marks belong to the literals, which keeps similar ones apart:
        // "Interlocutore" in quotes is not found inside "Interlocutore:" in quotes, nor a quoted
        // single star inside a quoted double one. An empty list leaves only the form to check.
        QStringList literals;
    };
    const Case cases[] = {
        {"ownerNaming", AIService::ownerNamingDirective(), true, {u"cliente"_qs, u"fornitore"_qs}},
        {"speakerAttribution",
            AIService::speakerAttributionDirective(),
            true,
            {u"\"Tu:\""_qs, u"\"Interlocutore:\""_qs, u"\"Interlocutore\""_qs, u"Norvane"_qs}},
        {"attachedContext", AIService::attachedContextDirective(), true, {}},
        {"timecode",
            AIService::timecodeDirective(),
            true,
            {u"\"[m:ss]\""_qs, u"\"[0:00]\""_qs, u"\"minuto\""_qs, u"\"al min.\""_qs}},
        {"highlights", AIService::highlightsDirective(), true, {u"\"momenti evidenziati\""_qs}},
        {"confidences", AIService::confidencesDirective(), true, {}},
        {"qa",
            AIService::qaSystemPrompt(),
            false,
            {u"Sei l'assistente di Norvane"_qs, u"\"e poi?\""_qs, u"\"approfondisci\""_qs}},
        {"askAll", AIService::askAllSystemPrompt(), false, {u"Sei l'assistente di Norvane"_qs}},
        {"compare",
            AIService::comparePrompt(),
            false,
            {u"\"## In sintesi\""_qs,
                u"\"## Cosa è cambiato\""_qs,
                u"\"## Punti in comune\""_qs,
                u"\"## Decisioni e azioni\""_qs,
                u"\"## Da chiarire / prossimi passi\""_qs}},
        {"debrief",
            AIService::debriefSystemPrompt(),
            false,
            {u"\"## In una riga\""_qs,
                u"\"## Cosa hai fatto bene\""_qs,
                u"\"## Dove hai lasciato terreno\""_qs,
                u"\"## La prossima volta\""_qs,
                u"\"## Il momento chiave\""_qs,
                u"Norvane"_qs}},
        {"followUpEmail", AIService::followUpEmailPrompt(), false, {u"\"Oggetto:\""_qs, u"\"[Nome]\""_qs}},
        {"followUpDecide",
            AIService::followUpDecidePrompt(),
            false,
            {u"\"Situazione\""_qs, u"\"Opzioni\""_qs, u"\"Suggerimento\""_qs}},
        {"followUpMissing", AIService::followUpMissingPrompt(), false, {u"\"Sembra tutto a posto: …\""_qs}},
        {"plainText", AIService::plainTextDirective(), true, {u"\"#\""_qs, u"\"*\""_qs, u"\"**\""_qs, u"\"- \""_qs}},
        {"projectSynthesis", AIService::projectSynthesisPrompt(), false, {u"\"In sintesi\""_qs}},
        {"transcriptFormat", AIService::transcriptFormatPrompt(), false, {}},
        {"brief",
            AIService::briefSystemPrompt(),
            false,
            {u"\"call\""_qs,
                u"\"videochiamata\""_qs,
                u"\"incontro\""_qs,
                u"\"riunione\""_qs,
                u"\"## Partecipanti\""_qs,
                u"\"## Ultima volta\""_qs,
                u"\"Prima riunione registrata con questo interlocutore.\""_qs,
                u"\"## Decisioni prese\""_qs,
                u"\"## Attività ancora aperte\""_qs,
                u"\"## Punti da chiarire\""_qs,
                u"\"## Domande suggerite\""_qs,
                u"\"## Agenda proposta\""_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Works in both directions: a directive without its blank line fails, and so does a
        // complete prompt that starts with one.
        EXPECT_EQ(c.text.startsWith(u"\n\n"), c.directive);
        // With no white space at the end, the two line feeds of the next directive give exactly
        // one blank line between them.
        EXPECT_FALSE(c.text.endsWith(u' ') || c.text.endsWith(u'\n'));
        for (const QString &literal : c.literals)
            EXPECT_TRUE(c.text.contains(literal)) << literal.toStdString();
    }
    // The sections come in their order.
    const QString brief = AIService::briefSystemPrompt();
    // indexOf gives -1 for a missing heading, which would pass as smaller; the "brief" row of the
    // table above already requires both headings to be present.
    EXPECT_LT(brief.indexOf(u"## Partecipanti"), brief.indexOf(u"## Ultima volta"));
    EXPECT_LT(brief.indexOf(u"## Domande suggerite"), brief.indexOf(u"## Agenda proposta"));
}

// A profile with canned answers: the flag alone picks the text, and a text left unset is empty,
// which stands for a profile with nothing to tell.
class FixedProfile : public ProfileContext
{
public:
    QString aiContext(bool addressByName) const override { return addressByName ? byName : plain; }
    QString byName;
    QString plain;
};

TEST(PromptsTest, BuildersFrameTheirValuesOrAddNothing)
{
    // The code is turned into the language's own name, "English" or "italiano", while the sentence
    // around it stays Italian.
    EXPECT_EQ(AIService::aiLanguageDirective(u"en"_qs),
        u"\n\nScrivi la risposta interamente in English, incluse le intestazioni.");
    EXPECT_EQ(AIService::aiLanguageDirective(u"it"_qs),
        u"\n\nScrivi la risposta interamente in italiano, incluse le intestazioni.");

    FixedProfile profile;
    profile.byName = u"L'utente si chiama Anna."_qs;
    EXPECT_EQ(AIService::aiProfileDirective(profile, true), u"\n\nL'utente si chiama Anna.");
    // The plain text was never set, so no lone blank line may be added to the prompt.
    EXPECT_EQ(AIService::aiProfileDirective(profile, false), QString());

    const QString head = u"\n\nNomi propri noti di questo contesto (persone/aziende ricorrenti): "_qs;
    EXPECT_EQ(AIService::knownNamesDirective({}), QString());
    const QString one = AIService::knownNamesDirective({u"Rossi"_qs});
    // Fatal, because the next line cuts this string by position.
    ASSERT_TRUE(one.startsWith(head + u"Rossi. La trascrizione è automatica")) << one.toStdString();
    // The 5 is the length of "Rossi", so the rule starts at the full stop after the name. Putting
    // it behind "Rossi, Acme" then checks both the separator and that the closing text does not
    // depend on the number of names.
    const QString rule = one.mid(head.size() + 5);
    EXPECT_EQ(AIService::knownNamesDirective({u"Rossi"_qs, u"Acme"_qs}), head + u"Rossi, Acme" + rule);

    // Late evening in Rome is already the next day in UTC: the local day is written.
    const QDateTime date(QDate(2026, 12, 17), QTime(23, 30), QTimeZone("Europe/Rome"));
    const QString tail = u". Usa questa data per i riferimenti temporali relativi (es. «questa settimana», «domani», "
                         u"«entro fine mese») e NON inventare l'anno."_qs;
    // An unknown date gives no directive at all, not a sentence with a gap in it.
    EXPECT_EQ(AIService::dateDirective(std::nullopt, u"it"_qs), QString());
    EXPECT_EQ(AIService::dateDirective(date.toUTC(), u"it"_qs),
        u"\n\nLa riunione si è svolta il giovedì 17 dicembre 2026" + tail);
    // The language code changes only the names of the weekday and month; the order of day, month
    // and year and the Italian sentence remain.
    EXPECT_EQ(AIService::dateDirective(date, u"en"_qs),
        u"\n\nLa riunione si è svolta il Thursday 17 December 2026" + tail);
}

TEST(PromptsTest, MeetingContextAndBriefIntent)
{
    // Takes everything after the first closing quotation mark of a directive with the title "x",
    // which is the fixed hint that ends the text. It is reused below to build the expected
    // strings.
    const QString hint = AIService::meetingContextDirective(u"x"_qs, std::nullopt).section(u'»', 1);
    EXPECT_TRUE(hint.startsWith(u"\nIl titolo")) << hint.toStdString();
    struct Case {
        std::optional<QString> title;
        std::optional<QString> project;
        QString lines; // "" for no directive at all
    };
    // Title and project are trimmed, and one made only of white space counts as absent. Each has
    // its own line, title first; when both are absent there is no heading or hint either.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {}},
        {u"  \n"_qs, u"\t"_qs, {}},
        {u"  Call con Rossi \n"_qs, std::nullopt, u"\n- titolo della nota: «Call con Rossi»"_qs},
        {u" "_qs, u" Acme "_qs, u"\n- progetto: «Acme»"_qs},
        {u"Call"_qs, u"Acme"_qs, u"\n- titolo della nota: «Call»\n- progetto: «Acme»"_qs},
    };
    for (const Case &c : cases) {
        const QString text = AIService::meetingContextDirective(c.title, c.project);
        if (c.lines.isEmpty())
            EXPECT_EQ(text, QString()) << c.title.value_or(u"-"_qs).toStdString();
        else
            EXPECT_EQ(text, u"\n\nContesto di questa riunione:" + c.lines + hint);
    }

    EXPECT_EQ(AIService::briefIntentDirective(std::nullopt), QString());
    EXPECT_EQ(AIService::briefIntentDirective(u" \n\t"_qs), QString());
    // Blank input is dropped, but other input is kept as typed, unlike the title and project
    // above. The three spaces expected after the colon are one from the label and two from the
    // user's text.
    const QString intent = AIService::briefIntentDirective(u"  il prezzo  "_qs);
    EXPECT_TRUE(intent.startsWith(u"\n\n"));
    EXPECT_TRUE(intent.endsWith(u"\nIntenzione dell'utente:   il prezzo  ")) << intent.toStdString();
}

} // namespace
