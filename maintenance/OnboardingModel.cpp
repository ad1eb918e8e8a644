/*
 * Drives the first-run guide as a thin layer over AIManager, UserProfile and Defaults. The step is
 * held here; the other values are read from those objects and their change signals passed on, so a
 * change made elsewhere shows too. Choices are handed over as they are made, while the done flag
 * waits for finish().
 */
#include "maintenance/OnboardingModel.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/AppVersion.h"
#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "Core/services/UserProfile.h"

namespace {

// The window reads the same flag (WindowKeys) to decide whether the guide shows.
constexpr SettingKey didCompleteOnboarding{.key = u"didCompleteOnboarding", .type = SettingType::flag};

} // namespace

OnboardingModel::OnboardingModel(QObject *parent)
    : OnboardingModel(AIManager::shared(), Defaults::shared(), UserProfile::shared(), parent)
{
}

// The three objects are kept as references and not owned, so they must outlive the model.
OnboardingModel::OnboardingModel(AIManager &ai, Defaults &defaults, UserProfile &profile, QObject *parent)
    : QObject(parent)
    , m_ai(ai)
    , m_defaults(defaults)
    , m_profile(profile)
{
    connect(&m_profile, &UserProfile::nameChanged, this, &OnboardingModel::nameChanged);
    connect(&m_profile, &UserProfile::photoChanged, this, &OnboardingModel::photoChanged);
    connect(&m_ai, &AIManager::templateIDChanged, this, &OnboardingModel::recordingUseChanged);
    connect(&m_ai, &AIManager::providerChanged, this, &OnboardingModel::providerChanged);
}

QVariantList OnboardingModel::capsules() const
{
    QVariantList out;
    // At step 2 the capsules 0, 1 and 2 are filled and only number 2 is wide.
    for (int i = 0; i <= lastStepIndex; ++i)
        out.append(QVariantMap{{u"wide"_qs, i == std::min(m_step, lastStepIndex)}, {u"filled"_qs, i <= m_step}});
    return out;
}

int OnboardingModel::recordingUse() const
{
    return static_cast<int>(m_ai.recordingUse());
}

void OnboardingModel::setRecordingUse(int use)
{
    // QML passes a plain int, so the range is checked before the cast. A value added after tutto
    // needs this bound moved.
    if (use < 0 || use > static_cast<int>(RecordingUse::tutto))
        return;
    m_ai.setRecordingUse(static_cast<RecordingUse>(use));
}

bool OnboardingModel::hostedOffered() const
{
    return m_ai.serviceAvailable();
}

bool OnboardingModel::hostedSelected() const
{
    // A stored norvane does not count as selected when the build lacks the service.
    return hostedOffered() && m_ai.provider() == AIProvider::norvane;
}

void OnboardingModel::chooseHosted()
{
    if (hostedOffered())
        m_ai.setProvider(AIProvider::norvane);
}

void OnboardingModel::chooseOwnKey()
{
    if (hostedOffered() && m_ai.provider() == AIProvider::norvane)
        m_ai.setProvider(AIProvider::anthropic);
}

QString OnboardingModel::name() const
{
    return m_profile.name();
}

void OnboardingModel::setName(const QString &name)
{
    // An unchanged name is not stored again, which also keeps a bound text field from looping.
    if (name != m_profile.name())
        m_profile.setName(name);
}

bool OnboardingModel::hasPhoto() const
{
    return m_profile.hasPhoto();
}

QString OnboardingModel::photoSource() const
{
    if (!m_profile.hasPhoto())
        return {};
    // The bytes travel inside the address, so the image needs no file; the string is built anew at
    // each read.
    return u"data:image/png;base64,"_qs + QString::fromLatin1(m_profile.photo().toBase64());
}

void OnboardingModel::choosePhoto(const QUrl &file)
{
    if (file.isLocalFile())
        (void)m_profile.setPhotoFromFile(file.toLocalFile());
}

void OnboardingModel::removePhoto()
{
    (void)m_profile.setPhoto(std::nullopt);
}

void OnboardingModel::next()
{
    // Together with back() this keeps the step within 0 to 4, with no signal at either end. The
    // last page does not end the guide; finish() has to be called.
    if (m_step >= lastStepIndex)
        return;
    ++m_step;
    Q_EMIT stepChanged();
}

void OnboardingModel::back()
{
    if (m_step <= 0)
        return;
    --m_step;
    Q_EMIT stepChanged();
}

void OnboardingModel::finish()
{
    // Both values are set before the signal, so a listener that reads the flag again finds it
    // true.
    m_defaults.set(didCompleteOnboarding.name(), true);
    m_defaults.set(SettingsKeys::lastSeenVersion.name(), AppVersion::current());
    Q_EMIT finished();
}
