/*
 * Sends a raw transcript to an AI provider for formatting, piece by piece, and stores the text
 * gathered so far after each piece. format checks the input, key and saved progress, then starts
 * the coroutine run, which awaits runFormat for the pieces and closes with finish or a failure.
 * The active meeting id doubles as the busy mark: while it is set, further format calls return at
 * once. Progress lives in the meeting's meta file and is tied to the raw transcript by length and
 * digest, so an interrupted run can go on where it stopped.
 */
#include "Core/ai/formatter/TranscriptFormatter.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/formatter/TranscriptSplit.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/TextKit.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "platform/crypto/Crypto.h"

#include <algorithm>
#include <limits>

namespace {

using AIError = AIService::AIError;
using Formatted = std::expected<QString, AIError>;

// These keys and the digest key below form one record: saveProgress writes them together and
// clearProgress removes them together.
const QString s_formatDone = QStringLiteral("formatDone");
const QString s_formatTotal = QStringLiteral("formatTotal");
const QString s_formatRawLen = QStringLiteral("formatRawLen");
// The raw transcript the progress belongs to: a transcript of the same length but other
// words must not continue a text formatted from the old one.
const QString s_formatRawHash = QStringLiteral("formatRawSHA256");

// A chunk shorter than this is not split again when its reply is cut off.
constexpr int s_minWordsToResplit = 301;
// Added to half the word count to get the new piece limit. The shortest chunk that may be split,
// 301 words, gets 150 + 125 = 275, still less than its own length.
constexpr int s_resplitExtraWords = 125;

AIError failure(AIError::Kind kind)
{
    AIError error;
    error.kind = kind;
    return error;
}

// As AIService::reply dispatches, with thinking off and without its key test.
QCoro::Task<AIService::Result> dispatch(AIService &ai,
    AIProvider provider,
    const QString &model,
    const QString &apiKey,
    const QString &system,
    const QString &user)
{
    switch (provider) {
    case AIProvider::norvane:
        return ai.norvaneReply(model, system, user);
    case AIProvider::anthropic:
        return ai.anthropicReply(model, apiKey, system, user, AIThinking::Use::off);
    case AIProvider::openai:
        return ai.openaiReply(model, apiKey, system, user);
    case AIProvider::gemini:
        return ai.geminiReply(model, apiKey, system, user);
    }
    // Reached only by a value outside the enum. The error comes as a task so that the caller can
    // await it like a real reply.
    return []() -> QCoro::Task<AIService::Result> { co_return std::unexpected(failure(AIError::Kind::empty)); }();
}

QString textFile(const Meeting &meeting, const QString &name)
{
    return meeting.folder + u'/' + name;
}

} // namespace

TranscriptFormatter &TranscriptFormatter::shared()
{
    // Created on first use and never deleted, so it stays valid until the process ends.
    static TranscriptFormatter *instance = new TranscriptFormatter();
    return *instance;
}

TranscriptFormatter::TranscriptFormatter(AIService::Options options, QObject *parent)
    : QObject(parent)
    , m_ai(std::move(options))
{
}

TranscriptFormatter::~TranscriptFormatter() = default;

std::optional<QString> TranscriptFormatter::lastError(const QString &meetingID) const
{
    // One error is held at a time, so a later failure of another meeting replaces this one.
    if (m_lastErrorMeetingID != meetingID)
        return std::nullopt;
    return m_lastError;
}

QString TranscriptFormatter::lastErrorFor(const QString &meetingID) const
{
    return lastError(meetingID).value_or(QString());
}

void TranscriptFormatter::setManager(AIManager *manager)
{
    m_manager = manager;
}

AIManager &TranscriptFormatter::manager() const
{
    return m_manager ? *m_manager : AIManager::shared();
}

void TranscriptFormatter::setProgress(int done, int total)
{
    // Setters like this one signal real changes only, and after the fields are set, so a listener
    // reads the new values.
    if (m_done == done && m_total == total)
        return;
    m_done = done;
    m_total = total;
    Q_EMIT progressChanged();
}

void TranscriptFormatter::setActive(const std::optional<QString> &meetingID)
{
    if (m_activeMeetingID == meetingID)
        return;
    m_activeMeetingID = meetingID;
    Q_EMIT activeMeetingIDChanged();
}

void TranscriptFormatter::setLastError(const std::optional<QString> &error, const std::optional<QString> &meetingID)
{
    if (m_lastError == error && m_lastErrorMeetingID == meetingID)
        return;
    m_lastError = error;
    m_lastErrorMeetingID = meetingID;
    Q_EMIT lastErrorChanged();
}

QString TranscriptFormatter::rawDigest(const QString &raw)
{
    return QString::fromLatin1(Crypto::sha256(raw.toUtf8()).toHex());
}

int TranscriptFormatter::wordCount(const QString &text)
{
    return TranscriptSplit::wordCount(text);
}

QStringList TranscriptFormatter::splitForFormatting(const QString &text, int maxWords)
{
    return TranscriptSplit::pieces(text, maxWords);
}

// Formats one chunk and, when the reply is cut off, splits the chunk and calls itself on the
// parts. The parameters are taken by value because the coroutine outlasts the call that starts it
// and needs its own copies while it waits.
QCoro::Task<Formatted> TranscriptFormatter::runFormat(AIService ai,
    QString chunk,
    bool isFragment,
    AIProvider provider,
    QString model,
    QString apiKey,
    QStringList knownNames,
    int splits)
{
    const QString system = AIService::transcriptFormatPrompt() + AIService::knownNamesDirective(knownNames);
    QString user = u"Trascrizione grezza da formattare:\n\n" + chunk;
    // Without this the model could open or close each piece as if it were a whole text, and the
    // joined result would show the seams.
    if (isFragment) {
        user = u"Questo è un FRAMMENTO di una trascrizione più lunga: formattalo continuando il testo, senza "
               u"aggiungere aperture, titoli, riepiloghi o chiusure.\n\n"
            + user;
    }

    // The prompts are locals of this coroutine, so the references handed to dispatch hold until
    // the reply has arrived.
    QCoro::Task<AIService::Result> call = dispatch(ai, provider, model, apiKey, system, user);
    AIService::Result reply = co_await std::move(call);
    if (!reply)
        co_return std::unexpected(std::move(reply.error()));
    if (!reply->truncated)
        co_return std::move(reply->text);

    const int count = wordCount(chunk);
    // run starts with splits at 0, so a chunk can be divided at two levels. For example, 2500
    // words are split with a limit of 1375; a cut-off piece of 1375 is split again with 687 + 125
    // = 812; a piece cut off after that is an error.
    if (splits > 1 || count < s_minWordsToResplit)
        co_return std::unexpected(failure(AIError::Kind::formatTruncated));
    // One after the other: a failed piece drops the pieces already formatted.
    const QStringList pieces = splitForFormatting(chunk, count / 2 + s_resplitExtraWords);
    QStringList results;
    for (const QString &piece : pieces) {
        QCoro::Task<Formatted> call = runFormat(ai, piece, true, provider, model, apiKey, knownNames, splits + 1);
        Formatted formatted = co_await std::move(call);
        if (!formatted)
            co_return std::unexpected(std::move(formatted.error()));
        results.append(std::move(*formatted));
    }
    // The same blank line that run puts between its own pieces.
    co_return results.join(u"\n\n");
}

void TranscriptFormatter::format(const Meeting &meeting, MeetingStore *store)
{
    if (m_activeMeetingID || !store)
        return;
    const QString raw = FileIO::textOrNone(textFile(meeting, QStringLiteral("transcript.txt"))).value_or(QString());
    if (raw.isEmpty())
        return;

    AIManager &settings = manager();
    const AIProvider provider = settings.provider();
    const std::optional<QString> key = settings.keyForCurrentProvider();
    // A missing key ends the call before the meeting becomes active, so there is no busy state to
    // undo. An empty key passes here and is judged in run.
    if (!key) {
        setLastError(AIService::AIError::noKeyFor(provider).message(), meeting.id);
        return;
    }
    setLastError(std::nullopt, std::nullopt);

    Job job;
    job.meeting = meeting;
    job.raw = raw;
    job.provider = provider;
    job.apiKey = *key;
    // Both values describe the raw text as it is now; resumePoint compares them with the saved
    // ones, and saveProgress stores them for the next run.
    job.rawLen = TextKit::graphemeCount(raw);
    job.rawHash = rawDigest(raw);
    std::tie(job.start, job.soFar) = resumePoint(meeting, job.rawLen, job.rawHash);

    // The total stays 0 until run has split the text. Progress is set before the active id, so a
    // listener to the latter does not see the numbers of the previous run.
    setProgress(job.start, 0);
    setActive(meeting.id);
    job.knownNames = store->knownNames(MeetingStore::folderName(meeting.folder));
    // Each run gets a fresh stop handle, so a stop requested for an earlier run does not carry
    // over.
    m_stop = AIService::makeStop();
    // A QCoro task starts at once and goes on after the returned object is dropped. The QPointer
    // lets run notice, after a wait, that the formatter was destroyed.
    run(QPointer<TranscriptFormatter>(this), m_ai.stoppable(m_stop), std::move(job));
}

bool TranscriptFormatter::cancel()
{
    if (!m_activeMeetingID)
        return false;
    // This only asks for the stop. The meeting stays active until run receives the cancelled
    // error, so true does not mean the run has already ended.
    AIService::stop(m_stop);
    return true;
}

// Gives the number of finished pieces and their joined text, or zero and no text when the saved
// progress does not belong to this transcript.
std::pair<int, QString> TranscriptFormatter::resumePoint(const Meeting &meeting, qint64 rawLen, const QString &rawHash)
{
    const std::optional<MeetingStore::FormattedProgress> progress = MeetingStore::formattedProgress(meeting);
    if (!progress || progress->rawLen != rawLen)
        return {0, QString()};
    // Progress saved without the digest is taken on its length alone.
    const QJsonObject meta = MetaFile::read(meeting.folder);
    if (meta.contains(s_formatRawHash) && Json::string(meta, s_formatRawHash) != rawHash)
        return {0, QString()};
    const QString text
        = FileIO::textOrNone(textFile(meeting, QStringLiteral("transcript-formatted.txt"))).value_or(QString());
    // A position without its text would skip pieces whose result is lost, so the record is dropped
    // and the run starts over.
    if (progress->done > 0 && text.isEmpty()) {
        clearProgress(meeting);
        return {0, QString()};
    }
    // Limits the stored number before it is narrowed to int; run limits it again to the actual
    // count of pieces.
    return {int(std::clamp<qint64>(progress->done, 0, std::numeric_limits<int>::max())), text};
}

void TranscriptFormatter::saveProgress(const Job &job, const QString &soFar, int done, int total)
{
    // The position is stored only beside the text it belongs to.
    if (!MeetingStore::saveFormattedTranscript(soFar, job.meeting))
        return;
    MetaFile::update(job.meeting.folder, [&](QJsonObject &meta) {
        meta.insert(s_formatDone, done);
        meta.insert(s_formatTotal, total);
        meta.insert(s_formatRawLen, job.rawLen);
        meta.insert(s_formatRawHash, job.rawHash);
        return true;
    });
}

void TranscriptFormatter::clearProgress(const Meeting &meeting)
{
    MetaFile::update(meeting.folder, [](QJsonObject &meta) {
        bool changed = false;
        for (const QString &key : {s_formatDone, s_formatTotal, s_formatRawLen, s_formatRawHash}) {
            // The test has to come before the removal, or the key would never be found.
            changed = changed || meta.contains(key);
            meta.remove(key);
        }
        return changed;
    });
}

QCoro::Task<> TranscriptFormatter::run(QPointer<TranscriptFormatter> self, AIService ai, Job job)
{
    // Read once before the first wait, so all pieces go to the same model even if the setting
    // changes during the run.
    const QString model = self->manager().model();
    // Only `norvane` may go on with an empty key; for the other providers the run ends before a
    // request is sent.
    if (job.provider != AIProvider::norvane && job.apiKey.isEmpty()) {
        self->fail(AIError::noKeyFor(job.provider).message(), job.meeting.id);
        co_return;
    }
    // The saved position is an index into this list, so it keeps its meaning only while the same
    // text is cut in the same way. Changing the piece size or the splitting shifts the pieces
    // under progress already saved.
    const QStringList pieces = splitForFormatting(job.raw, s_pieceWords);

    // A text that fits one piece is sent as a whole, not as a fragment, and ignores any saved
    // position.
    if (pieces.size() < 2) {
        self->setProgress(1, 1);
        const QString text = pieces.isEmpty() ? job.raw : pieces.first();
        QCoro::Task<Formatted> call = runFormat(ai, text, false, job.provider, model, job.apiKey, job.knownNames, 0);
        const Formatted result = co_await std::move(call);
        // The formatter may have been destroyed during the wait; nothing may be called on it from
        // here on.
        if (!self)
            co_return;
        if (!result) {
            self->failed(result.error(), job.meeting.id);
            co_return;
        }
        saveProgress(job, *result, 1, 1);
        self->finish(*result, job.meeting);
        self->setActive(std::nullopt);
        co_return;
    }

    const int count = int(pieces.size());
    // With 3 of 5 pieces done, i starts at 3, which is the fourth piece. If all were done, the
    // loop is skipped and the saved text goes straight to finish.
    int i = std::clamp(job.start, 0, count);
    self->setProgress(i, count);
    QString soFar = job.soFar;
    for (; i < count; ++i) {
        QCoro::Task<Formatted> call
            = runFormat(ai, pieces.at(i), true, job.provider, model, job.apiKey, job.knownNames, 0);
        const Formatted result = co_await std::move(call);
        if (!self)
            co_return;
        if (!result) {
            // What was saved stays: the next run of the same transcript resumes at this piece.
            self->failed(result.error(), job.meeting.id);
            co_return;
        }
        // The separator is added only when there is earlier text, so the result does not begin
        // with a blank line.
        soFar = soFar.isEmpty() ? *result : soFar + u"\n\n" + *result;
        self->setProgress(i + 1, count);
        saveProgress(job, soFar, i + 1, count);
    }
    // The outcome is recorded before the active id is cleared, so whoever reacts to the end of the
    // run already finds the error, if there is one. fail keeps the same order.
    self->finish(soFar, job.meeting);
    self->setActive(std::nullopt);
}

void TranscriptFormatter::finish(const QString &text, const Meeting &meeting)
{
    if (TextKit::isBlank(text)) {
        setLastError(tr("La formattazione non ha prodotto testo. Riprovare."), meeting.id);
        return;
    }
    // The progress is cleared only once the full text is stored; if that fails, the record stays
    // and a later run can use it.
    if (MeetingStore::saveFormattedTranscript(text, meeting)) {
        clearProgress(meeting);
        return;
    }
    setLastError(tr("Trascrizione formattata non salvata (disco pieno o cartella non scrivibile). Liberare spazio e "
                    "riprovare: la trascrizione grezza non è stata toccata."),
        meeting.id);
}

void TranscriptFormatter::failed(const AIError &error, const QString &meetingID)
{
    // A run the user stopped is no failure.
    if (error.kind == AIError::Kind::cancelled)
        setActive(std::nullopt);
    else
        fail(error.message(), meetingID);
}

void TranscriptFormatter::fail(const QString &message, const QString &meetingID)
{
    setLastError(message, meetingID);
    setActive(std::nullopt);
}
