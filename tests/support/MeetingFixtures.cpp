/*
 * Writes a reproducible library of meeting folders, where every varying detail is derived from the
 * index of the meeting. The generator builds the metadata and the notes in memory, lengthens the
 * notes with pseudo-random discussion if a size is asked for, and then writes the files. The
 * discussion draws on one shared word list whose order sets how frequent a word is. No clock or
 * global random source is used, so the same options give the same text.
 */
#include "tests/support/MeetingFixtures.h"

#include <QDir>
#include <QFile>

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// The remainders keep quarter and day valid for any index from 0: meeting 30 gets "Q3" and
// "2025-07-03". The title is also the first heading, which is where a meeting without a stored
// title still carries it.
QByteArray notes(int i, const QString &title, const QByteArray &ownerPrefix)
{
    const QByteArray n = QByteArray::number(i);
    return "# " + title.toUtf8() + "\n\n## Sintesi\nDiscussione sullo stato del progetto " + n
        + ", con i numeri del trimestre e i rischi principali.\n\n## Azioni\n" + "- [ ] " + ownerPrefix
        + "preparare il budget Q" + QByteArray::number(i % 4 + 1) + " \xF0\x9F\x93\x85 2025-07-"
        + QByteArray::number(i % 28 + 1).rightJustified(2, '0') + "\n" + "- [x] **Giulia** inviare il verbale [12:05]\n"
        + "- [ ] chiamare il fornitore per la revisione del contratto\n\n## Decisioni\n"
        + "- Si rinvia il rilascio di due settimane\n- Il budget resta invariato\n";
}

// Paragraphs of plausible minutes, the same for the same meeting: common words often, rare
// ones seldom, so that searches meet both long and short posting lists.
QByteArray discussion(int i, int bytes)
{
    const QStringList &words = MeetingFixtures::discussionWords();
    // The seed depends on the index alone, and unsigned arithmetic wraps around by definition, so
    // the sequence is the same on each platform.
    quint32 state = quint32(i) * 2654435761u + 12345u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, which the remainders taken
        // below would show, so they are dropped.
        return state >> 8;
    };
    QByteArray out = "\n## Discussione\n";
    out.reserve(bytes + 200);
    int inSentence = 0;
    bool capital = true;
    while (out.size() < bytes) {
        // u stays below 1, so the index stays inside the list. The fourth power favours its start:
        // u = 0.5 gives 0.0625, so half of the draws land in the first sixteenth of the words.
        const double u = double(next() % 10000) / 10000.0;
        // Roughly Zipf: a few hundred words make half the text, thousands share the rest.
        QByteArray word = words.at(int(u * u * u * u * double(words.size()))).toUtf8();
        if (next() % 40 == 0)
            word = QByteArray::number(next() % 10000);
        // Changes a single byte, which works because the listed words start with an ASCII letter;
        // a digit stays as it is. A word starting with an accented letter would need other
        // handling.
        if (capital && !word.isEmpty())
            word[0] = char(QChar::toUpper(char16_t(uchar(word[0]))));
        out += word;
        capital = false;
        // The limit is drawn anew after each word: a sentence can end from the 8th word on and
        // ends at the 17th at the latest.
        if (++inSentence >= 8 + int(next() % 10)) {
            out += (next() % 5 == 0) ? ".\n\n" : ". ";
            inSentence = 0;
            capital = true;
        } else {
            out += (next() % 12 == 0) ? ", " : " ";
        }
    }
    return out + "\n";
}

} // namespace

namespace MeetingFixtures {

// Built once, on first use, and returned by reference. Reordering or inserting words changes the
// frequencies and all generated discussions.
const QStringList &discussionWords()
{
    static const QStringList words = [] {
        const QStringList base = QStringLiteral(
            "il la di che e per non con una del si sono come anche nel alla dei più abbiamo deciso "
            "progetto cliente budget fornitore contratto rilascio revisione trimestre rischi numeri "
            "team riunione proposta piano obiettivi scadenza consegna priorità costi margine vendite "
            "marketing sviluppo prodotto qualità test integrazione server database sicurezza accesso "
            "utenti feedback interfaccia design prototipo roadmap sprint backlog stima risorse "
            "personale formazione assunzioni ufficio sede Milano Roma Torino Bologna fattura pagamento "
            "ordine magazzino logistica spedizione ritardo problema soluzione analisi report dati "
            "metriche crescita mercato concorrenza strategia investimento finanziamento bilancio "
            "previsione approvazione direzione consiglio legale privacy conformità audit certificazione "
            "manutenzione aggiornamento migrazione infrastruttura cloud licenza software hardware rete "
            "supporto assistenza reclamo rimborso garanzia campagna evento fiera presentazione demo "
            "webinar newsletter partner accordo trattativa offerta preventivo sconto listino catalogo "
            "inventario acquisti produzione stabilimento energia sostenibilità ambiente trasporto "
            "Giulia Marco Sara Luca Paolo Chiara Andrea Francesca")
                                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The rarer words: forms built on the longer ones.
        const QStringList endings = QStringLiteral("i e are ato ata ione ioni mente ista isti ale ali ivo ive ezza ità "
                                                   "abile ando endo ore ori uto ura ismo anza")
                                        .split(QLatin1Char(' '));
        QStringList derived;
        // Endings form the outer loop, so the list holds all words with one ending before the next
        // ending starts. "progetto" loses its last letter and becomes "progetti", then "progette".
        // Short words and capitalised names are left out.
        for (const QString &ending : endings) {
            for (const QString &word : base) {
                if (word.size() >= 5 && word.at(0).isLower())
                    derived.append(word.chopped(1) + ending);
            }
        }
        return base + derived;
    }();
    return words;
}

QStringList generate(const QString &root, int count, const Options &options)
{
    QStringList names;
    names.reserve(count);
    QDir().mkpath(root);
    for (int i = 0; i < count; ++i) {
        // Widened before multiplying so that large counts do not overflow an int. With the
        // defaults, meeting 1 lies 97 minutes before 17:00 and its folder is
        // "2025-06-30_15-23-00".
        const QDateTime when = options.newest.addSecs(-qint64(i) * options.minutesApart * 60);
        const QString name = when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        const QString folder = root + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        const QString title = QStringLiteral("Riunione %1 con il cliente").arg(i);

        QByteArray meta = "{";
        // Index 0 is a multiple of everything, so the newest meeting is the first untitled one; 0
        // as the interval gives all meetings a title.
        if (options.untitledEvery <= 0 || i % options.untitledEvery != 0)
            meta += "\"title\":\"" + title.toUtf8() + "\",";
        // With the defaults, meeting 15 is a multiple of 3 and goes to "Progetto 3", the remainder
        // of 15 by 12.
        if (options.projectEvery > 0 && i % options.projectEvery == 0)
            meta += "\"folder\":\"Progetto " + QByteArray::number(i % options.projects) + "\",";
        if (options.publishedEvery > 0 && i % options.publishedEvery == 0)
            meta += "\"publishedId\":\"P" + QByteArray::number(i) + "\",\"publishedKey\":\"K" + QByteArray::number(i)
                + "\",\"publishedURL\":\"https:\\/\\/share.example\\/P" + QByteArray::number(i) + "\",";
        // These fields are always present and come last, so the optional ones above can each end
        // in a comma.
        meta += "\"eventId\":\"CAL:EV" + QByteArray::number(i) + "\",\"meetingURL\":\"https:\\/\\/meet.example\\/"
            + QByteArray::number(i) + "\",\"duration\":" + QByteArray::number(600 + i % 3000) + ".5}";
        put(folder + QStringLiteral("/meta.json"), meta);
        // With people, the prefix is written the way the notes write it, so that its owner is read.
        const QByteArray ownerPrefix = options.ownerPeople > 0
            ? "**Persona " + QByteArray::number(i % options.ownerPeople) + "** \xE2\x80\x93 "
            : QByteArrayLiteral("**Marco** ");
        QByteArray note = notes(i, title, ownerPrefix);
        // Only the missing bytes are requested. The discussion stops after the word that reaches
        // its size, so the file ends slightly above the target.
        if (options.notesBytes > note.size())
            note += discussion(i, int(options.notesBytes - note.size()));
        put(folder + QStringLiteral("/notes.md"), note);
        put(folder + QStringLiteral("/mynotes.md"),
            "Appunti personali\n- [ ] ricordare la demo\n- chiedere a Sara dei numeri\n");
        names.append(name);
    }
    return names;
}

} // namespace MeetingFixtures
