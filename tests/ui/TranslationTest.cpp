/*
 * Checks that the interface's Italian source texts have complete English translations, and that
 * the plural texts have both Italian forms. The first tests parse the committed .ts files into
 * entries and compare them by context and source; one of them also runs the update script on
 * copies to find texts the files lack. The later tests load the compiled .qm files from the
 * application's resources, install them and read what callers get. An installed translator and the
 * date locale act on the whole process, so those tests undo them before they end.
 */
#include "Core/ai/AIService.h"
#include "Core/base/DateText.h"
#include "Core/files/PersonalNotes.h"
#include "Core/files/SafeFileName.h"
#include "Core/net/NetworkCall.h"
#include "Core/store/ActionItem.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/MarkdownMerge.h"
#include "ui/theme/FolderColor.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The macro has to expand to a string literal, as QStringLiteral builds its data at compile time.
// The paths lead into the source tree, so these tests need that tree at run time and not just the
// binary.
const QString sourceDir = QStringLiteral(NORVANE_SOURCE_DIR);
const QString committedTs = sourceDir + QStringLiteral("/resources/translations/norvane_en.ts");
const QString committedItalianTs = sourceDir + QStringLiteral("/resources/translations/norvane_it.ts");

// One message of a .ts file. readTs() fills the first three fields by position, so their order
// here matters.
struct Entry {
    QString context;
    QString source;
    bool numerus = false;
    bool unfinished = false;
    // A text without plurals gets exactly one element even when its translation is blank; a plural
    // text without any form leaves the list empty.
    QStringList forms; // one text, or one per plural form
};

// Walks the XML once and collects messages in file order. A source or translation belongs to the
// message added last, and a message takes the context whose name was read last. If the file cannot
// be opened or is not well formed the result is nullopt and error says why; on success error is
// left as it was.
std::optional<QList<Entry>> readTs(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    QXmlStreamReader xml(&file);
    QList<Entry> entries;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A view into the reader's own data, so it is compared before a branch moves the reader
        // on.
        const auto name = xml.name();
        // Stepping over these without skipping lets the loop go on into their children, where the
        // names and messages are.
        if (name == u"TS" || name == u"context") {
            continue;
        } else if (name == u"name") {
            // Holds for the messages that follow, up to the next context's name.
            context = xml.readElementText();
        } else if (name == u"message") {
            // Added as soon as the message opens, with an empty source; the branches below
            // complete it when its children arrive. The message is not skipped, for the same
            // reason.
            entries.append(Entry{context, {}, xml.attributes().value(QLatin1StringView("numerus")) == u"yes"});
        } else if (name == u"source" && !entries.isEmpty()) {
            entries.last().source = xml.readElementText();
        } else if (name == u"translation" && !entries.isEmpty()) {
            Entry &entry = entries.last();
            entry.unfinished = xml.attributes().value(QLatin1StringView("type")) == u"unfinished";
            // A plural translation wraps each form in a child element, while a plain one holds its
            // text directly, so the two need different reads. The inner loop stops at the end of
            // the translation element.
            if (entry.numerus) {
                while (xml.readNextStartElement())
                    entry.forms.append(xml.readElementText());
            } else {
                entry.forms.append(xml.readElementText());
            }
        } else {
            // Passes over the whole element, including what is nested in it, so nothing inside can
            // be mistaken for a source or a translation.
            xml.skipCurrentElement();
        }
    }
    // atEnd() is also true after a parse error, so the loop alone cannot tell a complete file from
    // a broken one. Entries read up to the error are dropped.
    if (xml.hasError()) {
        error = path + QStringLiteral(": ") + xml.errorString();
        return std::nullopt;
    }
    return entries;
}

// Collects %n and %1 to %99 as a set, so order and repetition do not count: a translation may move
// a marker or use it twice. "%n note esportate in %1." gives {%n, %1}.
QSet<QString> placeholders(const QString &text)
{
    // The optional second digit is taken when present, so "%12" is one marker and not "%1"
    // followed by a 2.
    static const QRegularExpression marker(QStringLiteral("%(n|[1-9][0-9]?)"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &m : marker.globalMatch(text))
        found.insert(m.captured());
    return found;
}

// Gives keys such as "SectionPage | %n elementi". The context is part of the key because the same
// source can appear under several contexts, as "%n selezionate" does. The disambiguation is not
// part of it.
QString keyOf(const Entry &entry)
{
    return entry.context + QStringLiteral(" | ") + entry.source;
}

} // namespace

// Every text has its English, and the English keeps the markers the code fills in.
TEST(Translations, EveryEntryIsTranslatedWithItsPlaceholders)
{
    QString error;
    const std::optional<QList<Entry>> entries = readTs(committedTs, error);
    ASSERT_TRUE(entries) << error.toStdString();
    // Guards against a parse that finds little or nothing, which would let the loop below pass
    // with no faults.
    ASSERT_GT(entries->size(), 100);

    // Faults are gathered and reported together, so one run lists every entry to correct and not
    // just the first.
    QStringList faults;
    for (const Entry &entry : *entries) {
        if (entry.source.isEmpty())
            faults.append(QStringLiteral("empty source in ") + entry.context);
        if (entry.unfinished)
            faults.append(QStringLiteral("unfinished: ") + keyOf(entry));
        // English has two plural forms, one for 1 and one for the rest, so a counted text needs
        // exactly two; for other texts it is enough that the list is not empty.
        if (entry.forms.isEmpty() || (entry.numerus && entry.forms.size() != 2))
            faults.append(QStringLiteral("wrong number of forms: ") + keyOf(entry));
        for (const QString &form : entry.forms) {
            // Tested before the markers, so a blank form is reported once and not a second time
            // for its missing placeholders.
            if (form.trimmed().isEmpty())
                faults.append(QStringLiteral("empty translation: ") + keyOf(entry));
            else if (placeholders(form) != placeholders(entry.source))
                faults.append(QStringLiteral("placeholders differ: ") + keyOf(entry) + QStringLiteral(" -> ") + form);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// Texts say what this system does on Linux: no text shown, in Italian or in English, names the
// platform the design came from, its own parts or its system apps, nor a button this system
// does not have.
TEST(Translations, NoTextNamesAnotherSystem)
{
    QString error;
    const std::optional<QList<Entry>> entries = readTs(committedTs, error);
    ASSERT_TRUE(entries) << error.toStdString();
    // Unicode properties make \b treat accented letters as part of a word, which Italian text
    // needs. Matching respects case unless a pattern asks otherwise.
    const auto pattern = [](const char *text, bool anyCase = false) {
        return QRegularExpression(QString::fromUtf8(text),
            QRegularExpression::UseUnicodePropertiesOption
                | (anyCase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption));
    };
    // The word boundaries keep longer words out: "Mac" matches in any case, but "Macchina" does
    // not. In the second pattern case counts, so a lower-case "dock" is not a hit.
    const QList<QRegularExpression> names = {
        pattern(R"(\b(Mac|macOS|OS X|Macintosh)\b)", true),
        pattern(R"(\b(Finder|iCloud|Spotlight|Dock|Safari|Launchpad|Siri|FaceTime|Keychain)\b)"),
        pattern(R"(\b(App Store|Touch ID|Screen Studio)\b)", true),
        pattern(R"(Impostazioni di Sistema|Preferenze di Sistema|System Settings|System Preferences)"),
        pattern(R"(Registrazione (dello )?schermo|Screen Recording)", true),
        pattern(R"(Accesso completo al disco|Full Disk Access)", true),
        pattern(R"(accesso (al Calendario|a Promemoria)|(Calendar|Reminders) access)"),
        pattern(R"(⌘|\bCmd\b|Command-)"),
        pattern(R"(Premi Avvia|Press Start)"),
    };
    QStringList found;
    for (const Entry &entry : *entries) {
        // Works on a copy of the forms, to which the Italian source is added, so one pass over the
        // English file covers both languages.
        const QStringList texts = QStringList(entry.forms) << entry.source;
        for (const QString &text : texts) {
            for (const QRegularExpression &name : names) {
                const QRegularExpressionMatch match = name.match(text);
                // The first match of each pattern is enough to report a text. arg() with several
                // arguments fills all its markers in one pass, so a %1 inside the reported text
                // stays as it is.
                if (match.hasMatch())
                    found.append(QStringLiteral("«%1» in %2: %3").arg(match.captured(), entry.context, text));
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

// The Italian file holds the plural texts alone, each with its singular and plural form.
TEST(Translations, ItalianHoldsBothFormsOfEveryPluralText)
{
    QString error;
    const std::optional<QList<Entry>> italian = readTs(committedItalianTs, error);
    ASSERT_TRUE(italian) << error.toStdString();
    const std::optional<QList<Entry>> english = readTs(committedTs, error);
    ASSERT_TRUE(english) << error.toStdString();
    // The English file lists plain and counted texts alike, so its plural entries serve as the
    // reference for what the Italian file must hold.
    QSet<QString> plurals;
    for (const Entry &entry : *english)
        if (entry.numerus)
            plurals.insert(keyOf(entry));
    QSet<QString> found;
    QStringList faults;
    for (const Entry &entry : *italian) {
        // Added before the checks, so an entry that is not a plural text also shows up as a
        // surplus key in the comparison at the end.
        found.insert(keyOf(entry));
        if (!entry.numerus)
            faults.append(QStringLiteral("not a plural text: ") + keyOf(entry));
        if (entry.unfinished || entry.forms.size() != 2)
            faults.append(QStringLiteral("unfinished or not two forms: ") + keyOf(entry));
        // A blank form fails here too when its source has a marker: {%n} does not equal an empty
        // set.
        for (const QString &form : entry.forms)
            if (placeholders(form) != placeholders(entry.source))
                faults.append(QStringLiteral("placeholders differ: ") + keyOf(entry) + QStringLiteral(" -> ") + form);
    }
    // Equality works both ways: a plural text missing from the Italian file fails, and so does one
    // that the English file does not have.
    EXPECT_EQ(found, plurals);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// A text added to the sources without running scripts/translations shows up here, as does a
// call lupdate cannot file under a context (that text would stay Italian for ever). Entries for
// texts no longer in the sources do no harm; the script drops them.
TEST(Translations, CoverEveryTextOfTheSources)
{
    // The script gets copies to update, so running the test leaves the committed files alone and
    // they can still be compared with the result. The directory is removed when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("norvane_en.ts"));
    ASSERT_TRUE(QFile::copy(committedTs, copy));
    const QString italianCopy = dir.filePath(QStringLiteral("norvane_it.ts"));
    ASSERT_TRUE(QFile::copy(committedItalianTs, italianCopy));

    QProcess update;
    // Starts from the present environment and adds to it, so that the script still finds its tools
    // through PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NORVANE_TS"), copy);
    env.insert(QStringLiteral("NORVANE_TS_IT"), italianCopy);
    update.setProcessEnvironment(env);
    update.start(QStringLiteral("bash"), {sourceDir + QStringLiteral("/scripts/translations")});
    // False if bash could not be started as well as after two minutes without an end, so the exit
    // code below is read from a finished process.
    ASSERT_TRUE(update.waitForFinished(120000));
    const QString errors = QString::fromUtf8(update.readAllStandardError());
    ASSERT_EQ(update.exitCode(), 0) << errors.toStdString();
    // Checked apart from the exit code, because this message can be printed by a run that still
    // ends with 0.
    EXPECT_FALSE(errors.contains(QStringLiteral("cannot be called without context"))) << errors.toStdString();

    QString error;
    const std::optional<QList<Entry>> committed = readTs(committedTs, error);
    ASSERT_TRUE(committed) << error.toStdString();
    // Read after the script has ended, so it holds the committed entries as the script left them
    // plus those it found in the sources.
    const std::optional<QList<Entry>> updated = readTs(copy, error);
    ASSERT_TRUE(updated) << error.toStdString();

    QSet<QString> committedKeys;
    for (const Entry &entry : *committed)
        committedKeys.insert(keyOf(entry));
    QStringList missing;
    // Compared in one direction: a key in the updated copy must be in the committed file, while a
    // committed key that the update dropped passes.
    for (const Entry &entry : *updated)
        if (!committedKeys.contains(keyOf(entry)))
            missing.append(keyOf(entry));
    EXPECT_TRUE(missing.isEmpty()) << "not in norvane_en.ts (run scripts/translations):\n"
                                   << missing.join(u'\n').toStdString();

    // The same comparison for the Italian file, where a new counted text shows up even if the
    // English file already has it.
    const std::optional<QList<Entry>> italian = readTs(committedItalianTs, error);
    ASSERT_TRUE(italian) << error.toStdString();
    const std::optional<QList<Entry>> italianUpdated = readTs(italianCopy, error);
    ASSERT_TRUE(italianUpdated) << error.toStdString();
    QSet<QString> italianKeys;
    for (const Entry &entry : *italian)
        italianKeys.insert(keyOf(entry));
    QStringList italianMissing;
    for (const Entry &entry : *italianUpdated)
        if (!italianKeys.contains(keyOf(entry)))
            italianMissing.append(keyOf(entry));
    EXPECT_TRUE(italianMissing.isEmpty()) << "not in norvane_it.ts (run scripts/translations):\n"
                                          << italianMissing.join(u'\n').toStdString();
}

// Every counted text for 0, 1 and 2 in each language, as the app loads it: "1 elemento" in
// Italian, where the source's one form would read "1 elementi".
TEST(Translations, CountedTextsReadRightInBothLanguages)
{
    // Each row gives a source and what it must show for the counts. Zero takes the plural form in
    // both languages. A source may itself be worded in the singular: "%n selezionata" must still
    // show "0 selezionate" and "2 selezionate".
    const struct {
        const char *context;
        const char *source;
        // Positions stand for the counts, in the order in which the loop below asks for them. A %1
        // stays in the expected text, since translate() fills in %n and leaves the other markers
        // to the caller.
        QStringList italian; // 0, 1, 2
        QStringList english;
        // Handed to translate() with the context and the source. Rows that leave it out pass
        // nullptr.
        const char *disambiguation = nullptr;
    } cases[] = {
        {"MeetingDossier",
            "%n allegati",
            {u"0 allegati"_qs, u"1 allegato"_qs, u"2 allegati"_qs},
            {u"0 attachments"_qs, u"1 attachment"_qs, u"2 attachments"_qs}},
        {"MeetingDossier",
            "%n riunioni precedenti",
            {u"0 riunioni precedenti"_qs, u"1 riunione precedente"_qs, u"2 riunioni precedenti"_qs},
            {u"0 earlier meetings"_qs, u"1 earlier meeting"_qs, u"2 earlier meetings"_qs}},
        {"MemoryLine",
            "Oggi ci torni: l'ultima riunione è di %n giorni fa.",
            {u"Oggi ci torni: l'ultima riunione è di 0 giorni fa."_qs,
                u"Oggi ci torni: l'ultima riunione è di 1 giorno fa."_qs,
                u"Oggi ci torni: l'ultima riunione è di 2 giorni fa."_qs},
            {u"Back on this today: the last meeting was 0 days ago."_qs,
                u"Back on this today: the last meeting was 1 day ago."_qs,
                u"Back on this today: the last meeting was 2 days ago."_qs}},
        {"SectionPage",
            "%n elementi",
            {u"0 elementi"_qs, u"1 elemento"_qs, u"2 elementi"_qs},
            {u"0 items"_qs, u"1 item"_qs, u"2 items"_qs}},
        {"ActionsViewModel",
            "%n selezionate",
            {u"0 selezionate"_qs, u"1 selezionata"_qs, u"2 selezionate"_qs},
            {u"0 selected"_qs, u"1 selected"_qs, u"2 selected"_qs},
            "selected_count"},
        {"ActionsViewModel",
            "Eliminare %n azioni?",
            {u"Eliminare 0 azioni?"_qs, u"Eliminare 1 azione?"_qs, u"Eliminare 2 azioni?"_qs},
            {u"Delete 0 actions?"_qs, u"Delete 1 action?"_qs, u"Delete 2 actions?"_qs},
            "delete_actions_count"},
        {"MergePersonModel",
            "%n azioni aperte",
            {u"0 azioni aperte"_qs, u"1 azione aperta"_qs, u"2 azioni aperte"_qs},
            {u"0 open actions"_qs, u"1 open action"_qs, u"2 open actions"_qs},
            "unmerge_actions_count"},
        {"PeopleViewModel",
            "+ %n altre",
            {u"+ 0 altre"_qs, u"+ 1 altra"_qs, u"+ 2 altre"_qs},
            {u"+ 0 more"_qs, u"+ 1 more"_qs, u"+ 2 more"_qs}},
        {"HomeToday",
            "+ altre %n",
            {u"+ altre 0"_qs, u"+ altra 1"_qs, u"+ altre 2"_qs},
            {u"+ 0 more"_qs, u"+ 1 more"_qs, u"+ 2 more"_qs}},
        {"AttachmentsTab",
            "%n allegati aggiunti",
            {u"0 allegati aggiunti"_qs, u"1 allegato aggiunto"_qs, u"2 allegati aggiunti"_qs},
            {u"0 attachments added"_qs, u"1 attachment added"_qs, u"2 attachments added"_qs}},
        {"AttachmentsTab",
            "%n allegati non riusciti",
            {u"0 allegati non riusciti"_qs, u"1 allegato non riuscito"_qs, u"2 allegati non riusciti"_qs},
            {u"0 attachments failed"_qs, u"1 attachment failed"_qs, u"2 attachments failed"_qs}},
        {"AttachmentsTab",
            " — %n troppo grandi per il server di sincronizzazione: restano solo su questo computer",
            {u" — 0 troppo grandi per il server di sincronizzazione: restano solo su questo computer"_qs,
                u" — 1 troppo grande per il server di sincronizzazione: resta solo su questo computer"_qs,
                u" — 2 troppo grandi per il server di sincronizzazione: restano solo su questo computer"_qs},
            {u" — 0 too large for the sync server: they stay on this computer only"_qs,
                u" — 1 too large for the sync server: it stays on this computer only"_qs,
                u" — 2 too large for the sync server: they stay on this computer only"_qs}},
        {"SelectionBarModel",
            "%n selezionate",
            {u"0 selezionate"_qs, u"1 selezionata"_qs, u"2 selezionate"_qs},
            {u"0 selected"_qs, u"1 selected"_qs, u"2 selected"_qs}},
        {"SelectionBarModel",
            "%n selezionata",
            {u"0 selezionate"_qs, u"1 selezionata"_qs, u"2 selezionate"_qs},
            {u"0 selected"_qs, u"1 selected"_qs, u"2 selected"_qs}},
        {"SelectionBarModel",
            "Spostare %n nota nel cestino?",
            {u"Spostare 0 note nel cestino?"_qs,
                u"Spostare 1 nota nel cestino?"_qs,
                u"Spostare 2 note nel cestino?"_qs},
            {u"Move 0 notes to the Trash?"_qs, u"Move 1 note to the Trash?"_qs, u"Move 2 notes to the Trash?"_qs}},
        {"SelectionBarModel",
            "Spostare %n note nel cestino?",
            {u"Spostare 0 note nel cestino?"_qs,
                u"Spostare 1 nota nel cestino?"_qs,
                u"Spostare 2 note nel cestino?"_qs},
            {u"Move 0 notes to the Trash?"_qs, u"Move 1 note to the Trash?"_qs, u"Move 2 notes to the Trash?"_qs}},
        {"AudioSpaceModel",
            "%n registrazioni più vecchie di 90 giorni si possono comprimere: liberi circa %1.",
            {u"0 registrazioni più vecchie di 90 giorni si possono comprimere: liberi circa %1."_qs,
                u"1 registrazione più vecchia di 90 giorni si può comprimere: liberi circa %1."_qs,
                u"2 registrazioni più vecchie di 90 giorni si possono comprimere: liberi circa %1."_qs},
            {u"0 recordings older than 90 days can be compressed: you free about %1."_qs,
                u"1 recording older than 90 days can be compressed: you free about %1."_qs,
                u"2 recordings older than 90 days can be compressed: you free about %1."_qs},
            "recordings_older_count"},
        {"SyncSectionModel",
            "%n da inviare",
            {u"0 da inviare"_qs, u"1 da inviare"_qs, u"2 da inviare"_qs},
            {u"0 to send"_qs, u"1 to send"_qs, u"2 to send"_qs}},
        {"SyncEngine",
            "%n elementi non inviati: riproverò al prossimo giro.",
            {u"0 elementi non inviati: riproverò al prossimo giro."_qs,
                u"1 elemento non inviato: riproverò al prossimo giro."_qs,
                u"2 elementi non inviati: riproverò al prossimo giro."_qs},
            {u"0 items not sent: I will try again on the next round."_qs,
                u"1 item not sent: I will try again on the next round."_qs,
                u"2 items not sent: I will try again on the next round."_qs}},
        {"SyncEngine",
            "%n nota non si può sincronizzare: la copia sul server è danneggiata",
            {u"0 note non si possono sincronizzare: la copia sul server è danneggiata"_qs,
                u"1 nota non si può sincronizzare: la copia sul server è danneggiata"_qs,
                u"2 note non si possono sincronizzare: la copia sul server è danneggiata"_qs},
            {u"0 notes cannot be synced: the copy on the server is damaged"_qs,
                u"1 note cannot be synced: the copy on the server is damaged"_qs,
                u"2 notes cannot be synced: the copy on the server is damaged"_qs}},
        {"SyncEngine",
            "%n elemento non si può sincronizzare: la copia sul server è danneggiata",
            {u"0 elementi non si possono sincronizzare: la copia sul server è danneggiata"_qs,
                u"1 elemento non si può sincronizzare: la copia sul server è danneggiata"_qs,
                u"2 elementi non si possono sincronizzare: la copia sul server è danneggiata"_qs},
            {u"0 items cannot be synced: the copy on the server is damaged"_qs,
                u"1 item cannot be synced: the copy on the server is damaged"_qs,
                u"2 items cannot be synced: the copy on the server is damaged"_qs}},
        {"SyncEngine",
            "Il server ha proposto %n modifica che nessun tuo computer ha fatto: l'ho rifiutata e ho rimandato la "
            "copia di questo computer.",
            {u"Il server ha proposto 0 modifiche che nessun tuo computer ha fatto: le ho rifiutate e ho rimandato la "
             u"copia di questo computer."_qs,
                u"Il server ha proposto 1 modifica che nessun tuo computer ha fatto: l'ho rifiutata e ho rimandato la "
                u"copia di questo computer."_qs,
                u"Il server ha proposto 2 modifiche che nessun tuo computer ha fatto: le ho rifiutate e ho rimandato "
                u"la copia di questo computer."_qs},
            {u"The server offered 0 changes that none of your computers made: I refused them and sent this "
             u"computer's copy again."_qs,
                u"The server offered 1 change that none of your computers made: I refused it and sent this "
                u"computer's copy again."_qs,
                u"The server offered 2 changes that none of your computers made: I refused them and sent this "
                u"computer's copy again."_qs}},
        {"AIService",
            "%n minuti",
            {u"0 minuti"_qs, u"1 minuto"_qs, u"2 minuti"_qs},
            {u"0 minutes"_qs, u"1 minute"_qs, u"2 minutes"_qs}},
        {"AIService",
            "%n secondi",
            {u"0 secondi"_qs, u"1 secondo"_qs, u"2 secondi"_qs},
            {u"0 seconds"_qs, u"1 second"_qs, u"2 seconds"_qs}},
        {"LibraryExport",
            "%n note esportate in %1.",
            {u"0 note esportate in %1."_qs, u"1 nota esportata in %1."_qs, u"2 note esportate in %1."_qs},
            {u"0 notes exported to %1."_qs, u"1 note exported to %1."_qs, u"2 notes exported to %1."_qs}},
        {"MeetingStore",
            "%n azioni sono rimaste nelle loro note: non sono riuscito a scriverle (disco pieno o cartella non "
            "scrivibile) o sono cambiate nel frattempo. Riprova.",
            {u"0 azioni sono rimaste nelle loro note: non sono riuscito a scriverle (disco pieno o cartella non "
             u"scrivibile) o sono cambiate nel frattempo. Riprova."_qs,
                u"1 azione è rimasta nella sua nota: non sono riuscito a scriverla (disco pieno o cartella non "
                u"scrivibile) o è cambiata nel frattempo. Riprova."_qs,
                u"2 azioni sono rimaste nelle loro note: non sono riuscito a scriverle (disco pieno o cartella non "
                u"scrivibile) o sono cambiate nel frattempo. Riprova."_qs},
            {u"0 actions stayed in their notes: they could not be written (disk full or folder not writable) or "
             u"they changed meanwhile. Try again."_qs,
                u"1 action stayed in its note: it could not be written (disk full or folder not writable) or it "
                u"changed meanwhile. Try again."_qs,
                u"2 actions stayed in their notes: they could not be written (disk full or folder not writable) or "
                u"they changed meanwhile. Try again."_qs}},
    };

    // The table names every counted text there is.
    QString error;
    const std::optional<QList<Entry>> english = readTs(committedTs, error);
    ASSERT_TRUE(english) << error.toStdString();
    // Built from the English file, so a counted text added there fails this test until the table
    // has a row for it.
    QSet<QString> plurals;
    for (const Entry &entry : *english)
        if (entry.numerus)
            plurals.insert(keyOf(entry));
    QSet<QString> listed;
    // Must be put together exactly as keyOf() does it, separator included, or the two sets have
    // nothing in common.
    for (const auto &c : cases)
        listed.insert(QString::fromUtf8(c.context) + QStringLiteral(" | ") + QString::fromUtf8(c.source));
    // Compared before any translator is installed, so a gap in the table is reported apart from a
    // wrong text.
    EXPECT_EQ(listed, plurals);

    for (const bool italian : {true, false}) {
        const QString file = italian ? QStringLiteral("norvane_it.qm") : QStringLiteral("norvane_en.qm");
        QTranslator translator;
        // Loaded from the resources built into the binary, so this covers the compiled form of the
        // translations and not the .ts files read above.
        ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/") + file));
        ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
        for (const auto &c : cases) {
            QStringList shown;
            // When no translation is found, translate() returns the source with the number put in.
            // A missing Italian entry would therefore read "1 elementi", which differs from the
            // expected "1 elemento".
            for (const int n : {0, 1, 2})
                shown.append(QCoreApplication::translate(c.context, c.source, c.disambiguation, n));
            EXPECT_EQ(shown, italian ? c.italian : c.english) << file.toStdString() << ": " << c.source;
        }
        // Qt asks the translator installed last and then the earlier ones. Taking this one out
        // keeps Italian from answering for a text that English lacks in the next round.
        QCoreApplication::removeTranslator(&translator);
    }
}

// The translation as the app loads it: real call sites of several libraries come out in English,
// plural forms included.
TEST(Translations, EnglishTranslatorReachesTheCallSites)
{
    // Installed before any of the calls below, as a text is looked up at the moment it is asked
    // for.
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/norvane_en.qm")));
    ASSERT_TRUE(QCoreApplication::installTranslator(&english));

    EXPECT_EQ(label(FolderColor::Verde), QStringLiteral("Green"));
    EXPECT_EQ(ActionStates::label(ActionState::waiting), QStringLiteral("Waiting"));
    // A name made of spaces leaves nothing to use, so the fallback name comes back, and it has to
    // be translated too.
    EXPECT_EQ(SafeFileName::make(QStringLiteral("  "), 40), QStringLiteral("Note"));
    EXPECT_EQ(NetworkCall::describe(QNetworkReply::HostNotFoundError), QStringLiteral("server not found"));
    // The HTTP status picks the message: 401 gives the one about the key.
    const AIService::AIError rejected{AIService::AIError::Kind::http, 401};
    EXPECT_EQ(rejected.message(),
        QStringLiteral("The AI key is not valid: check it in Settings ▸ Artificial Intelligence."));
    EXPECT_EQ(QCoreApplication::translate("MeetingStore", "Norvane · Modifica non salvata"),
        QStringLiteral("Norvane · Change not saved"));
    // 1 takes the singular form and 3 the plural, with the number in place of %n.
    EXPECT_EQ(QCoreApplication::translate("MeetingDossier", "%n allegati", nullptr, 1), QStringLiteral("1 attachment"));
    EXPECT_EQ(QCoreApplication::translate("MeetingDossier", "%n allegati", nullptr, 3),
        QStringLiteral("3 attachments"));

    QCoreApplication::removeTranslator(&english);
    // The same call gave "Green" above, so the label is looked up on each call and not kept from
    // the first one. Without a translator the Italian source text shows.
    EXPECT_EQ(label(FolderColor::Verde), QStringLiteral("Verde"));
}

// What the application itself writes into notes is the user's to read: in English with an English
// interface. The headings the store looks for ("## Brief pre-meeting") are not among them.
TEST(Translations, TextsWrittenIntoNotesFollowTheInterfaceLanguage)
{
    // A function and not a stored result, because the merge has to run again under each language.
    // Both sides change the same line, "riga", in different ways, which is what makes the
    // conflict.
    const auto conflict = [] {
        return MarkdownMerge::merge(QStringLiteral("riga"), QStringLiteral("mia"), QStringLiteral("tua"), true).text;
    };
    // No translator is installed yet, so the source text appears. The second argument's version
    // comes first, then the separator, then the third's.
    EXPECT_EQ(conflict(),
        QStringLiteral("> ⚠️ Conflitto: due versioni di questo passaggio, tenute entrambe. Cancella quella che non "
                       "vuoi.\nmia\n> ── oppure ──\ntua"));
    EXPECT_EQ(PersonalNotes::intentHeading(), QStringLiteral("Di cosa parlerò"));

    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/norvane_en.qm")));
    ASSERT_TRUE(QCoreApplication::installTranslator(&english));
    // The notice and the separator change language, while the two versions, "mia" and "tua", are
    // the user's text and stay as written.
    EXPECT_EQ(conflict(),
        QStringLiteral("> ⚠️ Conflict: two versions of this passage, both kept. Delete the one you do not "
                       "want.\nmia\n> ── or ──\ntua"));
    EXPECT_EQ(PersonalNotes::intentHeading(), QStringLiteral("What I will talk about"));
    QCoreApplication::removeTranslator(&english);
}

// A meeting without a title of its own is named in one language, the interface's: the words
// around the date follow the date's own language.
TEST(Translations, AMeetingWithoutTitleIsNamedInTheInterfaceLanguage)
{
    // An empty folder offers no title, so the name has to be built from the date.
    const QTemporaryDir folder;
    // Fixed in UTC. The checks below look at month and year, which hold in any local zone: 21:34
    // on 17 December falls on the 17th or 18th everywhere.
    const QDateTime date(QDate(2026, 12, 17), QTime(21, 34), QTimeZone::utc());
    // The date's own words follow this locale and the words around it follow the translator. They
    // are set separately, so both have to change to get a title in one language.
    DateText::setLocaleForTests(QStringLiteral("it_IT"));
    EXPECT_TRUE(MeetingStore::title(folder.path(), date).startsWith(QStringLiteral("Riunione del ")));
    EXPECT_TRUE(MeetingStore::title(folder.path(), date).contains(QStringLiteral("dic")));

    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/norvane_en.qm")));
    ASSERT_TRUE(QCoreApplication::installTranslator(&english));
    DateText::setLocaleForTests(QStringLiteral("en_US"));
    // Asked for after both changes; the same folder and date now give the English wording.
    const QString title = MeetingStore::title(folder.path(), date);
    EXPECT_TRUE(title.startsWith(QStringLiteral("Meeting on Dec "))) << title.toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral("2026"))) << title.toStdString();

    // Translator and locale reach beyond this test, so both are put back for the tests that run
    // later in the same process.
    QCoreApplication::removeTranslator(&english);
    DateText::setLocaleForTests(QString());
}
