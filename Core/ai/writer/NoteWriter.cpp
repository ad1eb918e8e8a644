/*
 * Writes a meeting's AI note in two separate steps. `compose` checks the key and the transcript,
 * gathers the brief on a worker thread, builds the prompts and returns the AI's reply without
 * saving it. `persist` takes a text, keeps the state of the previous note and writes it to the
 * folder with its bookkeeping. Failures of this code and of the AI service meet in `ComposeError`,
 * which gives either one a message and a remedy.
 */
#include "Core/ai/writer/NoteWriter.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/NoteTemplate.h"
#include "Core/ai/ProfileContext.h"
#include "Core/ai/writer/NoteBrief.h"
#include "Core/base/Clock.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/LocalNotice.h"
#include "Core/files/NoteHistory.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace NoteWriter {

namespace {

// What the AI hears of a user who filled in no profile: nothing.
class NoProfile final : public ProfileContext
{
public:
    QString aiContext(bool) const override { return QString(); }
};

// An id that matches no template falls back to the general one, so an outdated setting does not
// stop a note.
const NoteTemplate &templateWithID(const QString &id)
{
    for (const NoteTemplate &candidate : NoteTemplate::all())
        if (candidate.id == id)
            return candidate;
    return NoteTemplate::generale();
}

// Absent and blank text both come back as an empty string, so callers need a single `isEmpty`
// test.
QString nonBlank(const std::optional<QString> &text)
{
    return text ? TextKit::trimWhitespaceAndNewlines(*text) : QString();
}

} // namespace

QString ComposeError::message() const
{
    if (const auto *failure = std::get_if<Failure>(&error))
        return NoteWriter::message(*failure);
    return std::get<AIService::AIError>(error).message();
}

// Failures of this code are mapped here; an AI error brings its own remedy. A failed write offers
// a retry, while a missing transcript offers nothing, since repeating the request would not supply
// one.
AIService::Remedy ComposeError::remedy() const
{
    if (const auto *failure = std::get_if<Failure>(&error)) {
        switch (*failure) {
        case Failure::noKey:
            return AIService::Remedy::settings;
        case Failure::noTranscript:
            return AIService::Remedy::none;
        case Failure::notWritten:
            return AIService::Remedy::retry;
        }
        return AIService::Remedy::none;
    }
    return std::get<AIService::AIError>(error).remedy();
}

// A copy of the settings, so changing them while a note is being composed does not affect that
// note.
Settings Settings::from(const AIManager &ai)
{
    return {ai.keyForCurrentProvider(), ai.provider(), ai.model(), ai.templateID(), ai.summaryDetail()};
}

// The store is used only before the first suspension, but `profile` is read after it, so a profile
// passed in must outlive the gathering of the brief.
QCoro::Task<std::expected<AIService::Reply, ComposeError>> compose(const MeetingStore &store,
    Settings settings,
    const ProfileContext *profile,
    std::optional<QString> folder,
    QString transcript,
    std::optional<QString> personalNotes,
    std::optional<QString> templateID,
    std::optional<SummaryDetail> detail,
    AIService::Options options)
{
    using Out = std::expected<AIService::Reply, ComposeError>;
    // The key comes first: without one, nothing else matters.
    if (!settings.key)
        co_return Out(std::unexpect, ComposeError{AIService::AIError::noKeyFor(settings.provider)});
    // Tests the transcript the caller passed, even though the brief may then replace it with the
    // folder's timed or labeled text.
    if (TextKit::trimWhitespaceAndNewlines(transcript).isEmpty())
        co_return Out(std::unexpect, ComposeError{Failure::noTranscript});

    // Must run before the worker starts: it reads the store, which belongs to the main thread, and
    // the worker gets only the copied facts.
    const NoteBrief::StoreFacts facts = NoteBrief::gather(store, folder);
    QFuture<NoteBrief> gathering
        = QtConcurrent::run(&NoteBrief::make, folder, transcript, personalNotes, facts, Clock::shared().now());
    const NoteBrief brief = co_await gathering;

    const NoteTemplate &chosen = templateWithID(templateID.value_or(settings.templateID));
    const SummaryDetail level = detail.value_or(settings.detail);
    // An absent key was refused above for every provider. A key that is present but empty is
    // refused here, except for `norvane`, which may go on with it.
    if (settings.provider != AIProvider::norvane && settings.key->isEmpty())
        co_return Out(std::unexpect, ComposeError{AIService::AIError::noKeyFor(settings.provider)});

    const NoProfile noProfile;
    const QString highlights = nonBlank(brief.highlights);
    const QString context = nonBlank(brief.attachedContext);
    QString system = chosen.systemPrompt() + SummaryDetails::directive(level) + AIService::aiLanguageDirective()
        + AIService::aiProfileDirective(profile ? *profile : noProfile, false)
        + AIService::knownNamesDirective(brief.knownNames) + AIService::dateDirective(brief.meetingDate)
        + AIService::meetingContextDirective(brief.noteTitle, brief.projectName) + AIService::ownerNamingDirective()
        + AIService::confidencesDirective();
    if (brief.speakerLabeled)
        system += AIService::speakerAttributionDirective();
    if (brief.timestamped)
        system += AIService::timecodeDirective();
    // The same test decides the directive here and the section in the user message below, so the
    // AI is not told of highlights that are missing. The attached context follows the same rule.
    if (!highlights.isEmpty())
        system += AIService::highlightsDirective();
    if (!context.isEmpty())
        system += AIService::attachedContextDirective();

    QString user
        = u"Ecco la trascrizione di "_qs + chosen.sourceNoun + u" da trasformare in note:\n\n"_qs + brief.script;
    // Only the test uses trimmed text; the notes themselves go in exactly as the user wrote them.
    if (!nonBlank(personalNotes).isEmpty())
        user += u"\n\n---\nNote personali dell'utente (importanti, integrale):\n"_qs + *personalNotes;
    if (!highlights.isEmpty())
        user += u"\n\n---\nMomenti evidenziati dall'utente durante la call (li ha segnati LUI, in diretta):\n"_qs
            + highlights;
    if (!context.isEmpty())
        user += u"\n\n---\nMateriale di contesto (NON è stato detto in call: serve solo a capire i riferimenti):\n"_qs
            + context;

    AIService service(std::move(options));
    QCoro::Task<AIService::Result> asking
        = service.reply(settings.provider, settings.model, *settings.key, system, user);
    const AIService::Result reply = co_await asking;
    if (!reply)
        co_return Out(std::unexpect, ComposeError{reply.error()});
    co_return AIService::Reply{NoteTemplate::datingLessonTitle(reply->text, chosen.id, brief.meetingDate),
        reply->truncated};
}

QString message(Failure failure)
{
    switch (failure) {
    case Failure::noKey:
        return QCoreApplication::translate("NoteWriter", "Manca la chiave AI: aggiungila dalle Impostazioni.");
    case Failure::noTranscript:
        return QCoreApplication::translate("NoteWriter", "Questa riunione non ha una trascrizione da riassumere.");
    case Failure::notWritten:
        // Uses the "MeetingStore" context, unlike the other messages. Qt looks up translations by
        // context and source text, so changing either loses the existing translation.
        return QCoreApplication::translate("MeetingStore",
            "Non sono riuscito a salvare le note (disco pieno o cartella non scrivibile). "
            "Copia il testo altrove per non perderlo.");
    }
    return QString();
}

// Returns the text as written to disk, which can differ from the text passed in.
std::expected<QString, Failure> persist(
    const QString &text, const QString &folder, const std::optional<QString> &personalNotes, bool truncated)
{
    const QString target = folder + u"/notes.md"_qs;
    // Shows the notice itself, so the user has already been told when the caller receives the
    // error.
    const auto refuse = [] {
        LocalNotice::show(QCoreApplication::translate("MeetingStore", "Norvane · Modifica non salvata"),
            message(Failure::notWritten));
        return std::unexpected(Failure::notWritten);
    };
    // A note that is there but does not decode would be lost for good: it is left as it is.
    if (FileIO::readText(target).status == FileIO::ReadStatus::unreadable)
        return refuse();

    // The snapshot and the merge both work on the path of the current note, so they have to come
    // before the write replaces it.
    NoteHistory::snapshotBeforeWriting(target, QFileInfo(folder).fileName(), NoteHistory::Reason::ai, false);
    const QString normalized = MeetingStore::normalizeActionCheckboxes(text);
    const QString merged = MeetingStore::mergeDoneState(normalized, target);
    // A failed write returns before the truncation flag, the hash and the synced notes are
    // touched, so these do not describe a note that was not saved.
    if (const auto written = FileIO::writeText(target, merged); !written) {
        Log::line(Log::Area::ai, u"notes.md non scritto: "_qs + written.error());
        return refuse();
    }
    (void)MeetingStore::setSummaryTruncated(truncated, folder);
    // The AI's own text, by its hash: a later regeneration tells hand edits from it.
    (void)MetaFile::update(folder, [hash = MeetingStore::contentHash(merged)](QJsonObject &meta) {
        // The hash is taken from the merged text, not from the AI's raw reply; otherwise
        // normalized or merged checkboxes would look like hand edits. An equal hash leaves the
        // metadata unchanged.
        if (meta.value(aiNoteHashKey).toString() == hash)
            return false;
        meta.insert(aiNoteHashKey, hash);
        return true;
    });
    // Only a marker of what the note already took in: a failure here is not worth a word.
    (void)FileIO::writeText(folder + u"/mynotes-synced.md"_qs, personalNotes.value_or(QString()));
    return merged;
}

} // namespace NoteWriter
