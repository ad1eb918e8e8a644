/*
 * Checks the first-run guide's model without a view: which keys it writes and when, how its AI
 * choices move the provider, and how its steps and capsules go together. Each test builds the
 * model over an AIManager, a UserProfile and the shared Defaults, calls it as the pages would, and
 * reads the result from those same objects. State stored beforehand must be in Defaults before the
 * objects are built on it.
 */
#include "maintenance/OnboardingModel.h"

#include "Core/ai/AIManager.h"
#include "Core/base/Defaults.h"
#include "Core/services/UserProfile.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace {

class OnboardingModelTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        // Finishing the guide stores this version as the last one seen.
        QCoreApplication::setApplicationVersion(u"1.4.2"_qs);
    }
    void TearDown() override
    {
        // The version belongs to the whole process, so it is emptied again for the tests that
        // follow.
        QCoreApplication::setApplicationVersion(QString());
        NorvaneTest::TearDown();
    }
    QByteArray defaultsFile() const { return readFile(configHome() + u"/Norvane/defaults.json"_qs); }
};

TEST_F(OnboardingModelTest, SkipWritesExactlyTheTwoKeys)
{
    (void)Defaults::shared().set(u"noteTemplate"_qs, u"commerciale"_qs);
    // The keys are noted after the template is stored, so the later difference holds just what
    // finishing wrote.
    const QStringList before = Defaults::shared().keys();
    AIManager ai;
    UserProfile profile(Defaults::shared());
    OnboardingModel model(ai, Defaults::shared(), profile);
    QSignalSpy finished(&model, &OnboardingModel::finished);
    EXPECT_EQ(model.step(), 0);
    model.finish(); // "Salta"
    EXPECT_EQ(finished.size(), 1);
    QStringList after = Defaults::shared().keys();
    // Taking the old keys out leaves the new ones; a third key written by the guide would stay in
    // the list and fail the comparison.
    for (const QString &key : before)
        after.removeOne(key);
    EXPECT_EQ(after, QStringList({u"didCompleteOnboarding"_qs, u"lastSeenVersion"_qs}));
    EXPECT_EQ(Defaults::shared().boolean(u"didCompleteOnboarding"_qs), true);
    EXPECT_EQ(Defaults::shared().string(u"lastSeenVersion"_qs), u"1.4.2"_qs);
    EXPECT_EQ(Defaults::shared().string(u"noteTemplate"_qs), u"commerciale"_qs);
}

TEST_F(OnboardingModelTest, TheRecordingUseShowsTheTemplateAndWritesOnlyOnATap)
{
    (void)Defaults::shared().set(u"noteTemplate"_qs, u"commerciale"_qs);
    AIManager ai;
    UserProfile profile(Defaults::shared());
    OnboardingModel model(ai, Defaults::shared(), profile);
    // The stored template has no option of its own on this page, so the general one, 2, is shown.
    // Reading it must not overwrite the stored choice.
    EXPECT_EQ(model.recordingUse(), 2); // "Di tutto"
    EXPECT_EQ(Defaults::shared().string(u"noteTemplate"_qs), u"commerciale"_qs);

    // Option 2 goes first: it is already the one shown, yet tapping it must replace the stored
    // template.
    const struct {
        int tap;
        const char *stored;
    } taps[] = {{2, "generale"}, {0, "lezione"}, {1, "riunione"}};
    for (const auto &t : taps) {
        model.setRecordingUse(t.tap);
        EXPECT_EQ(Defaults::shared().string(u"noteTemplate"_qs), QString::fromLatin1(t.stored));
        EXPECT_EQ(model.recordingUse(), t.tap);
    }
}

TEST_F(OnboardingModelTest, TheOwnKeyOptionKeepsAKeyProviderAndLeavesTheHostedOne)
{
    // A build with the Norvane AI service offers it, first.
    AIManager ai(AIManager::Options{.serviceAvailable = true});
    UserProfile profile(Defaults::shared());
    OnboardingModel model(ai, Defaults::shared(), profile);
    EXPECT_TRUE(model.hostedOffered());
    // With a key provider already in use, choosing one's own key changes nothing.
    ai.setProvider(AIProvider::openai);
    model.chooseOwnKey();
    EXPECT_EQ(ai.provider(), AIProvider::openai);
    model.chooseHosted();
    EXPECT_TRUE(model.hostedSelected());
    model.chooseOwnKey();
    // Coming from the hosted service there is no key provider to keep, so the choice falls on the
    // first one offered.
    EXPECT_EQ(ai.provider(), AIProvider::anthropic);
    EXPECT_FALSE(model.hostedSelected());
}

TEST_F(OnboardingModelTest, ABuildWithoutTheServiceNeverOffersNorChoosesIt)
{
    // Also over a "norvane" stored by a build that had the service.
    Defaults::shared().set(u"aiProvider"_qs, u"norvane"_qs);
    // The manager is built after the old value is stored, so it meets that value as it would at a
    // start.
    AIManager ai(AIManager::Options{.serviceAvailable = false});
    UserProfile profile(Defaults::shared());
    OnboardingModel model(ai, Defaults::shared(), profile);
    EXPECT_FALSE(model.hostedOffered());
    EXPECT_FALSE(model.hostedSelected());
    EXPECT_FALSE(ai.providerChosen());
    // Both choices are tried, and neither may leave a provider chosen.
    model.chooseHosted();
    model.chooseOwnKey();
    // Nothing is chosen for the user: the provider and its key are set in the AI settings.
    EXPECT_FALSE(ai.providerChosen());
    EXPECT_FALSE(ai.keyForCurrentProvider().has_value());
    EXPECT_FALSE(ai.hasKey(AIProvider::norvane));
    EXPECT_EQ(ai.offeredProviders(),
        (QList<AIProvider>{AIProvider::anthropic, AIProvider::openai, AIProvider::gemini}));
}

TEST_F(OnboardingModelTest, StepsMoveByOneAndTheCapsulesFollow)
{
    AIManager ai;
    UserProfile profile(Defaults::shared());
    OnboardingModel model(ai, Defaults::shared(), profile);
    // Draws the capsules as one letter each: W for the wide one of the current page, o for a
    // filled one, a dot for the rest. Wide is tested first, so it wins over filled.
    const auto shape = [&] {
        QString out;
        for (const QVariant &capsule : model.capsules()) {
            const QVariantMap c = capsule.toMap();
            out += c.value(u"wide"_qs).toBool() ? u'W' : (c.value(u"filled"_qs).toBool() ? u'o' : u'.');
        }
        return out;
    };
    EXPECT_EQ(shape(), u"W...."_qs);
    model.next();
    EXPECT_EQ(model.step(), 1);
    model.back(); // "Salta" is back on page 0
    EXPECT_EQ(model.step(), 0);
    // Going back from the first page stays there.
    model.back();
    EXPECT_EQ(model.step(), 0);
    // Six steps from page 0 would reach 6; the model stops at 4, the last page.
    for (int i = 0; i < 6; ++i)
        model.next();
    EXPECT_EQ(model.step(), 4);
    EXPECT_EQ(shape(), u"ooooW"_qs);
}

} // namespace
