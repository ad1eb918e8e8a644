/*
 * Compares two meetings through one AI call. compare() checks the pair and the key, resets the
 * previous outcome and starts a coroutine that builds the prompt from the meetings' files, waits
 * for the reply and stores either a result or an error. The comparing flag covers the whole run:
 * it refuses a second one and is what cancel() looks at.
 */
#include "Core/ai/questions/CompareModel.h"

#include "Core/ai/AIManager.h"
#include "Core/base/DateText.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"

#include <QCoreApplication>

CompareModel::CompareModel(QObject *parent)
    : QObject(parent)
{
}

CompareModel::~CompareModel() = default;

void CompareModel::setIdA(const std::optional<QString> &id)
{
    if (m_idA == id)
        return;
    m_idA = id;
    Q_EMIT idAChanged();
}

void CompareModel::setIdB(const std::optional<QString> &id)
{
    if (m_idB == id)
        return;
    m_idB = id;
    Q_EMIT idBChanged();
}

void CompareModel::setResult(const QString &result)
{
    if (m_result == result)
        return;
    m_result = result;
    Q_EMIT resultChanged();
}

void CompareModel::setComparing(bool comparing)
{
    if (m_comparing == comparing)
        return;
    m_comparing = comparing;
    Q_EMIT comparingChanged();
}

void CompareModel::setError(const std::optional<QString> &error, int remedy)
{
    // The remedy counts too: the same message with another remedy is still announced.
    if (m_error == error && m_remedy == remedy)
        return;
    m_error = error;
    m_remedy = remedy;
    Q_EMIT errorChanged();
}

bool CompareModel::cancel()
{
    if (!m_comparing)
        return false;
    // The flag is cleared by the coroutine once the call has ended, not here.
    AIService::stop(m_stop);
    return true;
}

AIManager &CompareModel::manager() const
{
    return m_manager ? *m_manager : AIManager::shared();
}

void CompareModel::clear()
{
    setResult(QString());
    setError(std::nullopt);
    setIdA(std::nullopt);
    setIdB(std::nullopt);
}

// The notes are preferred, and the transcript is read only when they cannot be read or are empty.
// If neither can be read the text is empty and the meeting goes out with its heading alone. The
// limit applies to each meeting separately, so a long first one takes no room from the second.
QString CompareModel::meetingText(const Meeting &meeting)
{
    // Empty, not blank: notes of spaces alone are sent as they are.
    FileIO::TextRead read = FileIO::readText(meeting.folder + QStringLiteral("/notes.md"));
    if (!read.ok() || read.text.isEmpty())
        read = FileIO::readText(meeting.folder + QStringLiteral("/transcript.txt"));
    return read.ok() ? TextKit::graphemePrefix(read.text, textLimit) : QString();
}

QString CompareModel::userText(const Meeting &a, const Meeting &b)
{
    const auto part = [](const Meeting &m) -> QString {
        return m.title + QStringLiteral(" (") + DateText::format(m.date, QStringLiteral("d MMM yyyy"))
            + QStringLiteral("):\n\n") + meetingText(m);
    };
    return QStringLiteral("RIUNIONE A — ") + part(a) + QStringLiteral("\n\n---\n\nRIUNIONE B — ") + part(b);
}

QString CompareModel::systemText()
{
    return AIService::comparePrompt() + AIService::aiLanguageDirective();
}

void CompareModel::compare(const std::optional<Meeting> &a, const std::optional<Meeting> &b, const AIService &ai)
{
    // Comparing a meeting with itself, or with one side not chosen, is ignored without an error,
    // and the previous result stays.
    if (!a || !b || a->id == b->id || m_comparing)
        return;
    AIManager &settings = manager();
    const std::optional<QString> key
        = settings.hasKey(settings.provider()) ? settings.keyForCurrentProvider() : std::nullopt;
    if (!key) {
        const AIService::AIError missing = AIService::AIError::noKeyFor(settings.provider());
        setError(missing.message(), int(missing.remedy()));
        return;
    }
    // Cleared only once the run is certain to start; with a missing key the earlier result remains
    // beside the error.
    setError(std::nullopt);
    setResult(QString());
    setComparing(true);
    m_stop = AIService::makeStop();

    // The task outlives a destroyed model only to drop its answer.
    [](QPointer<CompareModel> self, AIService ai, Meeting a, Meeting b, QString key) -> QCoro::Task<> {
        // The coroutine runs at once up to its first wait, so the files are read and the model is
        // used here while compare() is still on the stack. That is why `self` needs no check until
        // after the wait.
        const QString user = userText(a, b);
        AIManager &settings = self->manager();
        QCoro::Task<AIService::Result> call
            = ai.reply(settings.provider(), settings.model(), key, systemText(), user, AIThinking::Use::normal);
        const AIService::Result reply = co_await std::move(call);
        if (!self)
            co_return;
        // A cancelled run sets neither, leaving the result and the error empty as they were at the
        // start.
        if (reply)
            self->setResult(reply->text);
        else if (reply.error().kind != AIService::AIError::Kind::cancelled)
            self->setError(reply.error().message(), int(reply.error().remedy()));
        self->setComparing(false);
    }(QPointer<CompareModel>(this), ai.stoppable(m_stop), *a, *b, *key);
}
