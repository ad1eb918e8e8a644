/*
 * Holds the built-in note templates and turns one into the system prompt for the model. The list
 * is built once, on first use, and the named accessors pick from it by position. A prompt is the
 * template's heading structure wrapped in fixed text, with rules shared by all templates and one
 * focus rule that depends on the kind of recording. A separate step works on finished notes: it
 * adds the date to a lesson's title.
 */
#include "Core/ai/NoteTemplate.h"

#include "Core/ai/AppLanguage.h"
#include "Core/base/DateText.h"
#include "Core/base/TextKit.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Joins the parts with a newline between them and none after the last: "# A" and "- b" give "#
// A\n- b". The text that follows in the prompt must therefore bring its own line break.
QString lines(std::initializer_list<const char16_t *> parts)
{
    QStringList list;
    for (const char16_t *part : parts)
        list.append(QString::fromUtf16(part));
    return list.join(QLatin1Char('\n'));
}

// Focus rule of the templates other than the lesson. It neither starts nor ends with a newline, as
// systemPrompt places it between generalRules, which ends with one, and quotationRule, which
// starts with a space.
QString workRule()
{
    return QStringLiteral(
        "Resta sul contenuto di LAVORO: convenevoli, chiacchiere personali e digressioni fuori tema (viaggi, aneddoti, "
        "meteo…) vanno OMESSI; al massimo, se toccano davvero il progetto, condensali in una sola riga introdotta da "
        "«A margine:».");
}

// Takes the place of workRule for lessons. The exception matters because a remark about a test or
// homework is often made in passing, and the rule on digressions alone would have the model drop
// it.
QString lessonRule()
{
    return QStringLiteral(
        "Resta sul contenuto DIDATTICO: appello, avvisi organizzativi, richiami all'ordine e chiacchiere fuori tema "
        "vanno OMESSI. ⚠️ ECCEZIONE IMPORTANTE: tutto ciò che l'insegnante dice su verifiche, interrogazioni, "
        "compiti, "
        "scadenze e su cosa verrà chiesto va SEMPRE riportato, anche se detto di passaggio, fuori dal filo della "
        "lezione o dentro una digressione, perché in una lezione queste frasi sono la cosa più utile che viene detta: "
        "vanno sempre cercate attivamente.");
}

// The leading newline closes the last line of the structure, and the trailing one puts the focus
// rule on a line of its own. Since a "- [ ]" line becomes a task in the app, an empty section has
// to be a plain sentence; a box saying that there is nothing to do would turn into a task itself.
QString generalRules()
{
    return QStringLiteral(
        "\nNon inventare informazioni assenti dalla trascrizione. Se esistono note personali dell'utente, integrale "
        "con priorità. Se la trascrizione è breve o poco chiara, fai comunque del tuo meglio.\nOgni riga con la "
        "casella «- [ ]» diventa un'attività da fare nell'app: usala SOLO per cose concrete da fare. Se in una sezione "
        "con le caselle non c'è niente da mettere, dillo con una sola riga di testo semplice (per esempio «Nessuna "
        "azione emersa.»), senza casella e senza trattino.\n");
}

// Starts with a space because it continues the line of the focus rule.
QString quotationRule()
{
    return QStringLiteral(
        " Quando una decisione o un punto chiave è detto con parole incisive, riporta UNA breve citazione testuale tra "
        "«…» (al massimo una o due in tutta la nota), presa parola per parola dalla trascrizione e mai inventata, per "
        "ancorare il punto alle parole dette.");
}

// The order is part of the contract: the accessors below use fixed positions, so a new template
// belongs at the end, or their indices must change too. The ids are plain literals, and "lezione"
// is compared again in datingLessonTitle. Only the names go through the translator; the prompt
// texts stay Italian in each interface language.
QList<NoteTemplate> builtIns()
{
    // Carries its article because systemPrompt puts it straight after "trascrizione grezza di".
    const QString meeting = QStringLiteral("una riunione");
    return {
        {QStringLiteral("generale"),
            QCoreApplication::translate("NoteTemplate", "Generale"),
            lines({u"# Titolo breve della riunione",
                u"**Riassunto:** sintesi della call (la lunghezza segue il livello di dettaglio richiesto).",
                u"## Punti chiave",
                u"- i punti discussi",
                u"## Decisioni",
                u"- le decisioni prese (ometti la sezione se non ce ne sono)",
                u"## Azioni",
                u"- [ ] cosa va fatto (indica la persona responsabile se identificabile)"}),
            meeting,
            workRule()},
        {QStringLiteral("riunione"),
            QCoreApplication::translate("NoteTemplate", "Riunione interna"),
            lines({u"# Titolo della riunione",
                u"**Riassunto:** sintesi della riunione (la lunghezza segue il livello di dettaglio richiesto).",
                u"## Temi discussi",
                u"- i punti all'ordine del giorno trattati",
                u"## Decisioni",
                u"- le decisioni prese (ometti se non ce ne sono)",
                u"## Azioni",
                u"- [ ] attività da fare (responsabile e scadenza se citati)",
                u"## Prossimi passi",
                u"- cosa succede dopo"}),
            meeting,
            workRule()},
        {QStringLiteral("lezione"),
            QCoreApplication::translate("NoteTemplate", "Lezione"),
            lines({u"# Materia — argomento della lezione",
                u"**Riassunto:** di cosa ha parlato la lezione (la lunghezza segue il livello di dettaglio richiesto).",
                u"## Concetti chiave",
                u"- i concetti spiegati, ognuno con la definizione data a lezione",
                u"## Definizioni, formule, date",
                u"- termini tecnici, formule, date e nomi propri citati (ometti la sezione se non ce ne sono)",
                u"## Esempi ed esercizi svolti",
                u"- gli esempi fatti in classe e come sono stati risolti (ometti se non ce ne sono)",
                u"## Da chiarire",
                u"- i punti lasciati aperti, le domande rimaste senza risposta, ciò che è stato rimandato (ometti se "
                u"non ce n'è)",
                u"## Segnalato dall'insegnante",
                u"- ciò che l'insegnante ha detto essere importante, che sarà chiesto, o su cui ha insistito (ometti "
                u"se non è stato detto nulla del genere)",
                u"## Compiti",
                u"- [ ] cosa è stato assegnato, con la data di consegna se citata (questa sezione NON va mai omessa: "
                u"se non è stato assegnato niente, sotto il titolo scrivi soltanto la frase «Nessun compito detto "
                u"durante la registrazione.» come testo semplice, senza casella e senza trattino)"}),
            QStringLiteral("una lezione scolastica"),
            lessonRule()},
        {QStringLiteral("commerciale"),
            QCoreApplication::translate("NoteTemplate", "Commerciale"),
            lines({u"# Cliente / Opportunità",
                u"**Riassunto:** situazione e obiettivo della call.",
                u"## Esigenze del cliente",
                u"- bisogni, problemi e obiettivi emersi",
                u"## Budget e tempistiche",
                u"- se citati (ometti se non emergono)",
                u"## Obiezioni e dubbi",
                u"- le perplessità sollevate",
                u"## Decisioni",
                u"- le decisioni prese (ometti la sezione se non ce ne sono)",
                u"## Prossimi passi commerciali",
                u"- [ ] follow-up, proposta, materiale da inviare (con responsabile)"}),
            meeting,
            workRule()},
        {QStringLiteral("intervista"),
            QCoreApplication::translate("NoteTemplate", "Intervista"),
            lines({u"# Intervista (indica l'intervistato se citato)",
                u"**Riassunto:** chi è stato intervistato e di cosa si è parlato.",
                u"## Contesto / Profilo",
                u"- background e ruolo dell'intervistato",
                u"## Punti salienti",
                u"- le risposte e i temi chiave",
                u"## Citazioni rilevanti",
                u"- frasi testuali significative",
                u"## Note e valutazioni",
                u"- osservazioni dell'intervistatore",
                u"## Decisioni",
                u"- le decisioni prese (ometti la sezione se non ce ne sono)"}),
            meeting,
            workRule()},
        {QStringLiteral("uno-a-uno"),
            QStringLiteral("1:1"),
            lines({u"# 1:1 (indica la persona se citata)",
                u"**Riassunto:** umore generale e temi principali.",
                u"## Aggiornamenti",
                u"- su cosa si sta lavorando",
                u"## Difficoltà / Blocchi",
                u"- ostacoli emersi",
                u"## Feedback",
                u"- feedback dati e ricevuti",
                u"## Decisioni",
                u"- le decisioni prese (ometti la sezione se non ce ne sono)",
                u"## Azioni",
                u"- [ ] impegni presi (di entrambe le parti)"}),
            meeting,
            workRule()},
    };
}

} // namespace

const QList<NoteTemplate> &NoteTemplate::all()
{
    // Built at the first call and kept until the program ends, so the references handed out stay
    // valid. The translated names are fixed at that moment as well: the translator has to be
    // installed before, and a later change of language does not reach them.
    static const QList<NoteTemplate> templates = builtIns();
    return templates;
}

// This accessor and the ones after it rely on the order in builtIns; moving an entry there would
// make them return another template without an error.
const NoteTemplate &NoteTemplate::generale()
{
    return all().at(0);
}

const NoteTemplate &NoteTemplate::riunione()
{
    return all().at(1);
}

const NoteTemplate &NoteTemplate::lezione()
{
    return all().at(2);
}

const NoteTemplate &NoteTemplate::commerciale()
{
    return all().at(3);
}

const NoteTemplate &NoteTemplate::intervista()
{
    return all().at(4);
}

// Order of the pieces: role and source noun, demand for bare Markdown, structure, general rules,
// focus rule, quotation rule. The pieces carry their own newlines and spaces, so reordering them
// would run lines together.
QString NoteTemplate::systemPrompt() const
{
    return QStringLiteral("Sei un assistente che trasforma la trascrizione grezza di ") + sourceNoun
        + QStringLiteral(" in note chiare e strutturate. Rispondi SOLO con le note in formato Markdown, senza "
                         "preamboli né commenti. Usa questa struttura:\n")
        + structure + generalRules() + focusRule + quotationRule();
}

// Appends day and month to the first top-level heading of a lesson note: "# Storia" dated 5 March
// becomes "# Storia · 5 marzo" in Italian. Notes of other templates, and lessons without such a
// heading, come back unchanged.
QString NoteTemplate::datingLessonTitle(const QString &text, const QString &templateID, const QDateTime &date)
{
    if (templateID != QLatin1String("lezione"))
        return text;
    QStringList parts = text.split(QLatin1Char('\n'));
    for (QString &line : parts) {
        // The space after the "#" keeps out the "## " section headings, which would otherwise pass
        // for the title.
        if (!line.startsWith(QLatin1String("# ")))
            continue;
        // The month is written in the app's language, not the system's format, to match the
        // language of the notes.
        const QString locale = AppLanguages::resolvedCode(AppLanguages::current()) == QLatin1String("en")
            ? QStringLiteral("en_US")
            : QStringLiteral("it_IT");
        const QString formatted = DateText::format(date, QStringLiteral("d MMMM"), locale);
        // Trimmed so that blanks at the end of the heading do not widen the gap before the
        // separator.
        const QString trimmed = TextKit::trimSpacesAndTabs(line);
        // A title that already shows the date, in upper or lower case, is left alone, so a second
        // pass over the same note does not add it twice. Returning `text` also keeps the original
        // blanks.
        if (formatted.isEmpty() || trimmed.contains(formatted, Qt::CaseInsensitive))
            return text;
        // `line` refers into `parts`, so this changes the list itself. Returning at once leaves
        // any later "# " line as it is.
        line = trimmed + QStringLiteral(" · ") + formatted;
        return parts.join(QLatin1Char('\n'));
    }
    return text;
}
