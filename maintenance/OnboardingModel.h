#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AIManager;
class Defaults;
class UserProfile;

// The first-run guide's state: the page shown, the kind of meetings recorded (the default note
// template) and the AI choice, and its end, which marks the onboarding as done.
class OnboardingModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(int lastStep READ lastStep CONSTANT)
    Q_PROPERTY(QVariantList capsules READ capsules NOTIFY stepChanged)
    Q_PROPERTY(int recordingUse READ recordingUse WRITE setRecordingUse NOTIFY recordingUseChanged)
    Q_PROPERTY(bool hostedSelected READ hostedSelected NOTIFY providerChanged)
    Q_PROPERTY(bool hostedOffered READ hostedOffered NOTIFY providerChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY photoChanged)
    Q_PROPERTY(QString photoSource READ photoSource NOTIFY photoChanged)

public:
    // The shared AI settings and defaults unless told otherwise.
    explicit OnboardingModel(QObject *parent = nullptr);
    OnboardingModel(AIManager &ai, Defaults &defaults, UserProfile &profile, QObject *parent = nullptr);

    static constexpr int lastStepIndex = 4;
    [[nodiscard]] int step() const { return m_step; }
    [[nodiscard]] int lastStep() const { return lastStepIndex; }
    // One capsule per page: {"wide": the current one, "filled": reached}.
    [[nodiscard]] QVariantList capsules() const;

    // 0 "Lezioni", 1 "Riunioni", 2 "Di tutto", as the default template reads; writes only on a tap.
    [[nodiscard]] int recordingUse() const;
    void setRecordingUse(int use);

    // The build has the Norvane AI service: only then is it offered, and first.
    [[nodiscard]] bool hostedOffered() const;
    [[nodiscard]] bool hostedSelected() const;
    Q_INVOKABLE void chooseHosted();
    // From the hosted provider to Anthropic; a key provider already chosen stays. Without the
    // service nothing is chosen here: the key and its provider are set in the AI settings.
    Q_INVOKABLE void chooseOwnKey();

    // The profile's name and photo, stored as they change.
    [[nodiscard]] QString name() const;
    void setName(const QString &name);
    [[nodiscard]] bool hasPhoto() const;
    [[nodiscard]] QString photoSource() const; // a data address for an Image
    Q_INVOKABLE void choosePhoto(const QUrl &file);
    Q_INVOKABLE void removePhoto();

    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    // Marks the onboarding done and the running version seen, then says so.
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void stepChanged();
    void recordingUseChanged();
    void providerChanged();
    void nameChanged();
    void photoChanged();
    void finished();

private:
    AIManager &m_ai;
    Defaults &m_defaults;
    UserProfile &m_profile;
    int m_step = 0;
};
