/*
 * Scripts the speech backend for tests: public fields hold the answers, and the methods read them
 * and record what the engine asked for. Each opened analysis or live task comes as a pair, an
 * object handed to the engine and a control block shared with the test, which can therefore still
 * be inspected once the object is gone. The coroutines contain no co_await, so they never wait for
 * outside work.
 */
#include "tests/support/SystemSpeechFake.h"

namespace {

class FakeAnalysis final : public SystemSpeechBackend::Analysis
{
public:
    explicit FakeAnalysis(std::shared_ptr<SystemSpeechFake::AnalysisControl> control)
        : m_control(std::move(control))
    {
    }
    // From here on result() and finish() on the control do nothing; clearing the handlers also
    // lets go of whatever they captured.
    ~FakeAnalysis() override
    {
        m_control->alive = false;
        m_control->handlers = {};
    }
    void start(Handlers handlers) override
    {
        // The handlers must be in place before onStart runs, since that hook may send results or
        // the end at once.
        m_control->handlers = std::move(handlers);
        m_control->started = true;
        if (m_control->onStart)
            m_control->onStart(*m_control);
    }
    // Only noted: the finished handler isn't called, so a test that wants the end sends it with
    // finish().
    void cancelAndFinishNow() override { m_control->cancelled = true; }

private:
    std::shared_ptr<SystemSpeechFake::AnalysisControl> m_control;
};

class FakeTask final : public SystemSpeechBackend::RecognitionTask
{
public:
    explicit FakeTask(std::shared_ptr<SystemSpeechFake::TaskControl> control)
        : m_control(std::move(control))
    {
    }
    ~FakeTask() override { m_control->alive = false; }
    void append(const PcmBuffer &) override { ++m_control->buffers; }
    void endAudio() override { m_control->endedAudio = true; }
    void cancel() override { m_control->cancelled = true; }

private:
    std::shared_ptr<SystemSpeechFake::TaskControl> m_control;
};

class FakeRecognizer final : public SystemSpeechBackend::Recognizer
{
public:
    explicit FakeRecognizer(std::shared_ptr<SystemSpeechFake::RecognizerControl> control)
        : m_control(std::move(control))
    {
    }
    bool isAvailable() const override { return m_control->available; }
    bool supportsOnDeviceRecognition() const override { return m_control->onDevice; }
    void setAvailabilityHandler(std::function<void(bool)> handler) override
    {
        m_control->availabilityHandler = std::move(handler);
    }
    std::unique_ptr<SystemSpeechBackend::RecognitionTask> recognitionTask(bool requiresOnDevice,
        std::function<void(const Outcome &)> handler) override
    {
        auto task = std::make_shared<SystemSpeechFake::TaskControl>();
        task->requiresOnDevice = requiresOnDevice;
        task->handler = std::move(handler);
        // The test finds the newest control at the end of tasks, even after the engine has dropped
        // the task itself.
        m_control->tasks.append(task);
        return std::make_unique<FakeTask>(task);
    }

private:
    std::shared_ptr<SystemSpeechFake::RecognizerControl> m_control;
};

} // namespace

QCoro::Task<std::optional<QString>> SystemSpeechFake::supportedLocale(QString identifier)
{
    const auto found = supported.constFind(identifier);
    if (found == supported.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<SystemSpeechBackend::ModelStatus> SystemSpeechFake::status(QString locale)
{
    co_return statuses.value(locale, ModelStatus::other);
}

int SystemSpeechFake::maximumReservedLocales() const
{
    ++limitReads;
    return maxReserved;
}

// QCoro 0.8 moves from a non-const lvalue given to co_return: members go out as copies.
QCoro::Task<QStringList> SystemSpeechFake::reservedLocales()
{
    co_return QStringList(reserved);
}

QCoro::Task<> SystemSpeechFake::release(QString locale)
{
    released.append(locale);
    reserved.removeAll(locale);
    co_return;
}

QCoro::Task<std::optional<std::expected<void, QString>>> SystemSpeechFake::downloadAndInstall(QString locale)
{
    // Three outcomes: nullopt records nothing, an error adds the locale to installed but leaves
    // its status alone, and success also marks it installed and reserved.
    if (!installOutcome)
        co_return std::nullopt;
    installed.append(locale);
    if (*installOutcome) {
        statuses.insert(locale, ModelStatus::installed);
        if (!reserved.contains(locale))
            reserved.append(locale);
    }
    co_return std::optional<std::expected<void, QString>>(installOutcome);
}

std::expected<std::unique_ptr<SystemSpeechBackend::Analysis>, QString> SystemSpeechFake::openAnalysis(
    const QString &locale, const QString &path)
{
    // A failed open adds nothing to analyses.
    if (openError)
        return std::unexpected(*openError);
    auto control = std::make_shared<AnalysisControl>();
    control->locale = locale;
    control->path = path;
    // Copied at opening, so a later change of onAnalysisStart affects only analyses opened after
    // it.
    control->onStart = onAnalysisStart;
    analyses.append(control);
    return std::make_unique<FakeAnalysis>(control);
}

QCoro::Task<bool> SystemSpeechFake::authorize()
{
    co_return bool(authorized);
}

std::unique_ptr<SystemSpeechBackend::Recognizer> SystemSpeechFake::recognizer(const QString &localeIdentifier)
{
    // An unknown locale gives a null pointer here. Repeated calls for one locale share its
    // control, so their tasks gather in one list.
    const std::shared_ptr<RecognizerControl> control = recognizers.value(localeIdentifier);
    if (!control)
        return nullptr;
    return std::make_unique<FakeRecognizer>(control);
}
