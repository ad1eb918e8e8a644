/*
 * Drives the update sheet, the news and the first-run guide by clicks and the Return key, and
 * checks what they show and what they change behind them. The fixture makes one Updater and
 * installs it as the shared one; a test puts it in a phase, lets the view settle, then finds items
 * by name and reads their text. The guide's end is read back from the shared Defaults. The updater
 * has to outlive the view that watches it, so the base tears down first.
 */
#include "Core/base/Defaults.h"
#include "maintenance/OnboardingModel.h"
#include "maintenance/Updater.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/theme/ThemeManager.h"

#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// QML modules linked statically are found only when their plugins are imported into the
// executable.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_MaintenancePlugin)

namespace {

// The update sheet, the news and the first-run guide offscreen; any warning fails the test.
class MaintenanceViewsQmlTest : public QmlTest<>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        ThemeManager::shared().reloadFromDefaults();
        QCoreApplication::setApplicationVersion(u"1.51.0"_qs);
        // Only the reveal hook is filled in; it collects the paths, so that a test can see what
        // would have been shown.
        Updater::Environment env;
        env.reveal = [this](const QString &path) { revealed.append(path); };
        updater = std::make_unique<Updater>(env);
        // The offered version is one ahead of the running 1.51.0, so a text or a key that mixes
        // the two fails.
        updater->setVersionForTests(u"1.52.0"_qs);
        Updater::setShared(updater.get());
    }
    void TearDown() override
    {
        QmlTest::TearDown();
        // The shared pointer does not own the updater, so it is cleared before the object is
        // freed.
        Updater::setShared(nullptr);
        updater.reset();
        QCoreApplication::setApplicationVersion(QString());
    }
    QString textOf(const char *name) const
    {
        // An item that is not there reads as an empty text and so fails the comparison instead of
        // crashing.
        QQuickItem *found = named(name);
        return found ? found->property("text").toString() : QString();
    }
    void press(const char *name)
    {
        QQuickItem *button = named(name);
        // A fatal assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(button) << name;
        click(m_view.get(), centre(button));
        settle();
    }

    // With NORVANE_SHOTS set, the view as a person sees it goes there as a PNG.
    void shot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("NORVANE_SHOTS");
        if (!folder.isEmpty() && m_view)
            m_view->grabWindow().save(folder + u'/' + name + u".png"_qs);
    }

    std::unique_ptr<Updater> updater;
    QStringList revealed;
};

TEST_F(MaintenanceViewsQmlTest, TheUpdateSheetFollowsThePhaseAndItsButtonsSteerTheUpdater)
{
    // The percentage is cut, not rounded: 0.999 reads 99%, so 100% does not show before the end.
    updater->setPhaseForTests(Updater::Phase::downloading, 0.999, {}, {});
    ASSERT_TRUE(showFile(u"Norvane/Maintenance/UpdateProgressView.qml"_qs, QSize(400, 300)));
    EXPECT_EQ(textOf("updateTitle"), u"Aggiornamento Norvane 1.52.0"_qs);
    EXPECT_EQ(textOf("updatePercent"), u"Scaricamento… 99%"_qs);
    shot(u"update-downloading"_qs);
    press("updateCancel");
    EXPECT_EQ(updater->phase(), Updater::Phase::idle);

    // Each row gives the phase to start from, the button to press and the phase expected
    // afterwards.
    const struct {
        Updater::Phase phase;
        const char *button;
        Updater::Phase after;
    } cases[] = {
        {Updater::Phase::readyToInstall, "updateFirstButton", Updater::Phase::readyToInstall},
        {Updater::Phase::manualFallback, "updateFirstButton", Updater::Phase::idle},
        {Updater::Phase::manualFallback, "updateSecondButton", Updater::Phase::idle},
        {Updater::Phase::failed, "updateFirstButton", Updater::Phase::idle},
    };
    for (const auto &c : cases) {
        updater->setPhaseForTests(c.phase, 0, tempPath(u"Norvane.tar.xz"_qs), u"Il server non risponde."_qs);
        writeFile(tempPath(u"Norvane.tar.xz"_qs), "x");
        settle();
        // The two manual rounds share a phase name, so the later picture replaces the earlier.
        shot(u"update-"_qs + updater->phaseName());
        if (c.phase == Updater::Phase::failed) {
            EXPECT_EQ(textOf("updateDetail"), u"Il server non risponde."_qs);
        }
        press(c.button);
        EXPECT_EQ(updater->phase(), c.after) << c.button;
        if (c.after == Updater::Phase::readyToInstall) {
            // "Later" keeps the staged update for quit time without asking again.
            EXPECT_TRUE(updater->silent());
        }
    }
    // Four presses, one path: the archive is revealed exactly once over all the rounds.
    EXPECT_EQ(revealed, QStringList({tempPath(u"Norvane.tar.xz"_qs)}));

    updater->setPhaseForTests(Updater::Phase::installing, 0, {}, {});
    settle();
    EXPECT_FALSE(named("updateFirstButton"));
}

TEST_F(MaintenanceViewsQmlTest, TheNewsShowTheirLineAndReturnContinues)
{
    // This system has no line of its own yet; the sheet shows whatever lines it is given.
    QQuickItem *root = showFile(u"Norvane/Maintenance/WhatsNewView.qml"_qs,
        QSize(480, 540),
        {{u"items"_qs, QStringList{u"Gli aggiornamenti si installano in un passo solo."_qs}}},
        QQuickView::SizeRootObjectToView,
        true);
    ASSERT_TRUE(root);
    EXPECT_EQ(itemsNamed(root, u"whatsNewLine"_qs).size(), 1);
    shot(u"whats-new"_qs);
    // The signal is declared in QML, so it has no C++ member to point to and is named by its text.
    QSignalSpy closed(root, SIGNAL(close()));
    root->forceActiveFocus();
    QmlKit::press(m_view.get(), Qt::Key_Return);
    EXPECT_EQ(closed.size(), 1);
}

TEST_F(MaintenanceViewsQmlTest, FivePressesOfReturnWalkTheGuideToItsEnd)
{
    QQuickItem *root = showFile(u"Norvane/Maintenance/OnboardingView.qml"_qs,
        QSize(600, 600),
        {},
        QQuickView::SizeRootObjectToView,
        true);
    ASSERT_TRUE(root);
    auto *model = root->property("model").value<OnboardingModel *>();
    ASSERT_TRUE(model);
    QSignalSpy finished(root, SIGNAL(finished()));
    const char *pages[] = {"welcomePage", "profilePage", "permissionsPage", "aiPage", "donePage"};
    for (int i = 0; i < 5; ++i) {
        settle();
        EXPECT_TRUE(named(pages[i])) << pages[i];
        shot(QString::fromLatin1(pages[i]));
        EXPECT_EQ(textOf("forwardButton"), i == 4 ? u"Inizia a usare Norvane"_qs : u"Avanti"_qs);
        root->forceActiveFocus();
        QmlKit::press(m_view.get(), Qt::Key_Return);
    }
    // Four presses turn the page and the fifth, on the last page, finishes. The stored version is
    // the running one, not the updater's.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(Defaults::shared().boolean(u"didCompleteOnboarding"_qs), true);
    EXPECT_EQ(Defaults::shared().string(u"lastSeenVersion"_qs), u"1.51.0"_qs);
    EXPECT_EQ(itemsNamed(root, u"capsule"_qs).size(), 5);
}

} // namespace
