#include "ui/settings/RecordingSectionModel.h"

#include "Core/base/Defaults.h"
#include "Core/recorder/AppExclusions.h"
#include "platform/autostart/LoginItem.h"
#include "tests/audio/PulseTestServer.h"
#include "tests/support/TestNeeds.h"
#include "tests/ui/settings/SectionFixture.h"
#include "ui/settings/DesktopAppEntry.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace {

QStringList names(const ExcludedAppsModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row), ExcludedAppsModel::NameRole).toString());
    return out;
}

class RecordingSectionModelTest : public SectionFixture
{
protected:
    void SetUp() override
    {
        SectionFixture::SetUp();
        section = std::make_unique<RecordingSectionModel>();
        section->setRecorder(&recorder());
        section->setManager(&manager());
        tester = std::make_unique<QAbstractItemModelTester>(section->excludedApps(),
            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        tester.reset();
        section.reset();
        SectionFixture::TearDown();
    }

    QUrl desktopFile(const QString &name, const QByteArray &text)
    {
        const QString path = dataHome() + u"/applications/"_qs + name;
        writeFile(path, text);
        return QUrl::fromLocalFile(path);
    }

    std::unique_ptr<RecordingSectionModel> section;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(RecordingSectionModelTest, EveryAbsentKeyReadsAsItsDefault)
{
    ASSERT_TRUE(Defaults::shared().keys().isEmpty());
    EXPECT_TRUE(recorder().autoRecordEnabled());
    EXPECT_FALSE(recorder().askBeforeRecording());
    EXPECT_TRUE(recorder().preCallReminder());
    EXPECT_TRUE(recorder().openNoteAfterCall());
    EXPECT_FALSE(recorder().liveTranscription());
    EXPECT_TRUE(recorder().distinguishSpeakers());
    EXPECT_EQ(section->languageIndex(), 0);
    EXPECT_EQ(section->languageLabels(),
        (QStringList{u"Automatica (lingua dell'app)"_qs,
            u"Italiano"_qs,
            u"English"_qs,
            u"Español"_qs,
            u"Français"_qs,
            u"Deutsch"_qs,
            u"Português"_qs}));
    EXPECT_TRUE(section->autoInstallUpdates());
    // A build without the key of its updates installs none: its switch is not offered.
    EXPECT_FALSE(RecordingSectionModel::selfUpdating());
    (void)Defaults::shared().set(u"updatePublicKey"_qs, u"a2V5"_qs);
    EXPECT_TRUE(RecordingSectionModel::selfUpdating());
    EXPECT_FALSE(section->loginOn());
    EXPECT_EQ(section->excludedApps()->rowCount(), 0);

    QSignalSpy updates(section.get(), &RecordingSectionModel::autoInstallUpdatesChanged);
    section->setAutoInstallUpdates(false);
    EXPECT_EQ(Defaults::shared().boolean(u"autoInstallUpdates"_qs), false);
    EXPECT_FALSE(section->autoInstallUpdates());
    EXPECT_EQ(updates.count(), 1);
    // A value of another type reads as absent: on.
    (void)Defaults::shared().set(u"autoInstallUpdates"_qs, u"no"_qs);
    EXPECT_TRUE(section->autoInstallUpdates());

    section->setLanguageIndex(2);
    EXPECT_EQ(Defaults::shared().string(u"transcriptionLanguage"_qs), u"en"_qs);
    EXPECT_EQ(section->languageIndex(), 2);
}

// A desktop with a sound server grants both: "Concesso" and no hint.
TEST_F(RecordingSectionModelTest, ASoundServerGrantsTheMicrophoneAndTheScreen)
{
    QString why;
    if (!PulseTestServer::address(&why))
        NORVANE_SKIP_WITHOUT(why.toStdString());
    section->setShown(true);
    EXPECT_EQ(section->micState(), u"granted"_qs);
    EXPECT_EQ(section->screenState(), u"granted"_qs);
    section->grantScreen();
    EXPECT_FALSE(section->showsRestartHint());
}

TEST_F(RecordingSectionModelTest, PermissionsAreReadWhenShownAndTheScreenRequestIsRemembered)
{
    auto other = std::make_unique<RecordingSectionModel>();
    PermissionState mic = PermissionState::denied;
    QStringList panes;
    other->setProbes({.microphone = [&] { return mic; },
        .screenCapture = [] { return PermissionState::denied; },
        .reminders = [] { return PermissionState::granted; },
        .openSystemSettings = [&](const QString &pane) { panes.append(pane); }});
    EXPECT_EQ(other->micState(), u"notDetermined"_qs) << "nothing is read before the page shows";
    other->setShown(true);
    EXPECT_EQ(other->micState(), u"denied"_qs);
    // The screen check answers only yes or no.
    EXPECT_EQ(other->screenState(), u"notDetermined"_qs);
    EXPECT_FALSE(other->showsRestartHint());
    other->grantScreen();
    EXPECT_TRUE(other->screenRequested());
    EXPECT_TRUE(other->showsRestartHint());
    other->openScreenSettings();
    other->openMicrophoneSettings();
    EXPECT_EQ(panes, (QStringList{u"Privacy_ScreenCapture"_qs, u"Privacy_Microphone"_qs}));
    mic = PermissionState::granted;
    other->grantMicrophone();
    EXPECT_EQ(other->micState(), u"granted"_qs);
    // The refresh leaves the request alone.
    other->refreshPermissions();
    EXPECT_TRUE(other->screenRequested());
}

TEST_F(RecordingSectionModelTest, ExcludedAppsAreSortedByNameInTheUsersLanguage)
{
    ExcludedAppsModel model;
    QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    model.setEntries({{u"zoom"_qs, u"zoom"_qs}, {u"ecran"_qs, u"Écran"_qs}, {u"arc"_qs, u"Arc"_qs}});
    EXPECT_EQ(names(model), (QStringList{u"Arc"_qs, u"Écran"_qs, u"zoom"_qs}));
    EXPECT_EQ(model.data(model.index(1), ExcludedAppsModel::AppIDRole), QVariant(u"ecran"_qs));
}

TEST_F(RecordingSectionModelTest, AddingAnApplicationStoresItsProgramAndName)
{
    const QUrl zoom = desktopFile(u"us.zoom.Zoom.desktop"_qs,
        "# comment\n[Desktop Entry]\nType=Application\nName[it]=Zoom IT\nName=Zoom\n"
        "Exec=env BAMF_DESKTOP_FILE_HINT=/x.desktop \"/opt/zoom/Zoom Launcher\" %U\n"
        "[Desktop Action New]\nName=Other\nExec=other\n");
    section->addExcludedApp(zoom);
    EXPECT_EQ(AppExclusions::entries(Defaults::shared()), (QMap<QString, QString>{{u"Zoom Launcher"_qs, u"Zoom"_qs}}));
    // Adding it again with another name replaces the name and adds no row.
    writeFile(zoom.toLocalFile(), "[Desktop Entry]\nName=Zoom Workplace\nExec=\"/opt/zoom/Zoom Launcher\"\n");
    section->addExcludedApp(zoom);
    EXPECT_EQ(names(*section->excludedApps()), QStringList{u"Zoom Workplace"_qs});

    // Any other file goes under its base name; an empty choice changes nothing.
    const QString tool = tempPath(u"Screen Studio.AppImage"_qs);
    writeFile(tool, "ELF");
    section->addExcludedApp(QUrl::fromLocalFile(tool));
    section->addExcludedApp(QUrl());
    EXPECT_EQ(AppExclusions::entries(Defaults::shared()),
        (QMap<QString, QString>{{u"Zoom Launcher"_qs, u"Zoom Workplace"_qs},
            {u"Screen Studio"_qs, u"Screen Studio"_qs}}));

    section->removeExcludedApp(u"Zoom Launcher"_qs);
    section->removeExcludedApp(u"Screen Studio"_qs);
    EXPECT_EQ(section->excludedApps()->rowCount(), 0);
    // The last removal leaves an empty dictionary, not an absent key.
    EXPECT_EQ(Defaults::shared().dictionary(u"excludedAppIDs"_qs), QVariantMap());
}

TEST(DesktopAppEntryTest, TheProgramIsTheFirstArgumentOfExec)
{
    const QList<std::pair<QString, QString>> cases = {
        {u"firefox %u"_qs, u"firefox"_qs},
        {u"/usr/bin/obs"_qs, u"obs"_qs},
        {u"\"/opt/My App/run\" --flag"_qs, u"run"_qs},
        {u"\"/opt/a\\\"b/prog\""_qs, u"prog"_qs},
        {u"env LANG=C TZ=UTC /usr/bin/zoom --x"_qs, u"zoom"_qs},
        // env's options, with and without their values, are not the program.
        {u"env -u WAYLAND_DISPLAY firefox"_qs, u"firefox"_qs},
        {u"env -i --unset=DISPLAY -uXDG_SESSION_TYPE -C /tmp LANG=C -- obs --x"_qs, u"obs"_qs},
        // Launchers that start another program.
        {u"nice -n 10 nohup setsid /opt/zoom/zoom %U"_qs, u"zoom"_qs},
        {u"ionice -c 3 taskset -c 0,1 gamemoderun prime-run obs"_qs, u"obs"_qs},
        {u"sh -c \"cd /opt/Studio && exec ./studio --gpu\""_qs, u"studio"_qs},
        {u"/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=zoom --file-forwarding us.zoom.Zoom @@u %U @@"_qs,
            u"zoom"_qs},
        {u"flatpak run com.obsproject.Studio"_qs, u"Studio"_qs},
        {u"/usr/bin/env"_qs, QString()},
        {u"env -u"_qs, QString()},
        {u"env env env env env env env env env env env env env env env env env env x"_qs, QString()},
        {u"   "_qs, QString()},
    };
    for (const auto &[exec, program] : cases)
        EXPECT_EQ(DesktopAppEntry::programOf(exec), program) << exec.toStdString();
}

TEST(DesktopAppEntryTest, StringValuesFollowTheFormatsEscapes)
{
    const QList<std::pair<QString, QString>> cases = {
        {u"A\\sB"_qs, u"A B"_qs},
        {u"a\\sb\\tc"_qs, u"a b\tc"_qs},
        {u"one\\ntwo\\r"_qs, u"one\ntwo\r"_qs},
        {u"back\\\\slash \\; \\x"_qs, u"back\\slash \\; \\x"_qs},
        {u"trailing\\"_qs, u"trailing\\"_qs},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(DesktopAppEntry::unescaped(value), text) << value.toStdString();
}

TEST_F(RecordingSectionModelTest, AnEntryWithoutProgramOrThatCannotBeReadGoesUnderItsFileName)
{
    // The file's base name is the identifier; its Name, on one line, the name shown.
    const QUrl noExec = desktopFile(u"studio.desktop"_qs, "[Desktop Entry]\nName=Screen Studio\n");
    EXPECT_EQ(DesktopAppEntry::read(noExec.toLocalFile()), (DesktopAppEntry{u"studio"_qs, u"Screen Studio"_qs}));
    const QUrl noProgram = desktopFile(u"cam.desktop"_qs, "[Desktop Entry]\nName=Cam\\nRecorder\\t 2\nExec=env\n");
    EXPECT_EQ(DesktopAppEntry::read(noProgram.toLocalFile()), (DesktopAppEntry{u"cam"_qs, u"Cam Recorder 2"_qs}));
    const QString invalid = dataHome() + u"/applications/broken.desktop"_qs;
    writeFile(invalid, "\xff\xfe[Desktop Entry]\nName=X\nExec=x\n");
    EXPECT_EQ(DesktopAppEntry::read(invalid), (DesktopAppEntry{u"broken"_qs, u"broken"_qs}));
    EXPECT_EQ(DesktopAppEntry::read(dataHome() + u"/missing.desktop"_qs),
        (DesktopAppEntry{u"missing"_qs, u"missing"_qs}));

    // A control character in the program (a damaged Exec line) names no program; one in the file's
    // name gives no identifier, and nothing is stored.
    const struct {
        const char *name;
        QByteArray exec;
    } damaged[] = {
        {"a NUL", QByteArray("Exec=zo") + '\0' + "om %U\n"},
        {"an escape", "Exec=\"/opt/z\\toom\"\n"},
        {"a control character", "Exec=env LANG=C zo\x01om\n"},
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        const QUrl entry = desktopFile(u"zoom.desktop"_qs, "[Desktop Entry]\nName=Zoom\n" + c.exec);
        EXPECT_EQ(DesktopAppEntry::read(entry.toLocalFile()), (DesktopAppEntry{u"zoom"_qs, u"Zoom"_qs}));
    }
    const QUrl controlName = desktopFile(u"zo\u0001om.desktop"_qs, "[Desktop Entry]\nName=Zoom\nExec=\n");
    EXPECT_EQ(DesktopAppEntry::read(controlName.toLocalFile()).id, QString());
    section->addExcludedApp(controlName);
    EXPECT_TRUE(AppExclusions::entries(Defaults::shared()).isEmpty());
}

TEST_F(RecordingSectionModelTest, TheLoginSwitchWritesTheEntryAndShowsTheActualState)
{
    const QString entry = configHome() + u"/autostart/norvane.desktop"_qs;
    ASSERT_EQ(LoginItem::entryPath(), entry);
    QSignalSpy changes(section.get(), &RecordingSectionModel::loginOnChanged);
    section->setLoginOn(true);
    EXPECT_TRUE(section->loginOn());
    EXPECT_TRUE(QFile::exists(entry));
    section->setLoginOn(false);
    EXPECT_FALSE(section->loginOn());
    EXPECT_FALSE(QFile::exists(entry));

    // A file where the autostart folder goes: the entry cannot be written and the switch
    // returns to off, announced so that a moved switch follows.
    ASSERT_TRUE(QDir(configHome() + u"/autostart"_qs).removeRecursively());
    writeFile(configHome() + u"/autostart"_qs, "not a folder");
    changes.clear();
    section->setLoginOn(true);
    EXPECT_FALSE(section->loginOn());
    EXPECT_GE(changes.count(), 1);
}

TEST_F(RecordingSectionModelTest, TheLoginSwitchFollowsTheEntryChangedElsewhere)
{
    const QString entry = LoginItem::entryPath();
    QSignalSpy changes(section.get(), &RecordingSectionModel::loginOnChanged);
    // The status menu's tick writes through the same place: the switch follows at once.
    ASSERT_TRUE(LoginItem::setEnabled(true));
    EXPECT_TRUE(section->loginOn());
    EXPECT_EQ(changes.count(), 1);
    ASSERT_TRUE(LoginItem::setEnabled(false));
    EXPECT_FALSE(section->loginOn());

    // An entry made or removed by hand is read when the page comes into view.
    writeFile(entry, LoginItem::entryText(u"/usr/bin/norvane"_qs).toUtf8());
    EXPECT_FALSE(section->loginOn());
    section->setShown(true);
    EXPECT_TRUE(section->loginOn());
    section->setShown(false);
    ASSERT_TRUE(QFile::remove(entry));
    section->setShown(true);
    EXPECT_FALSE(section->loginOn());
    // A switch that showed on while the entry had gone asks for off, and gets it.
    writeFile(entry, LoginItem::entryText(u"/usr/bin/norvane"_qs).toUtf8());
    section->setLoginOn(false);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(section->loginOn());
}

} // namespace

namespace {

// Without a sound server the two rows are "unavailable", not a grant that waits for a press.
TEST_F(RecordingSectionModelTest, WithoutASoundServerBothRowsSayWhatIsMissing)
{
    RecordingSectionModel model;
    model.setProbes(PermissionProbes{.microphone = [] { return PermissionState::unavailable; },
        .screenCapture = [] { return PermissionState::unavailable; },
        .reminders = [] { return PermissionState::granted; },
        .openSystemSettings = [](const QString &) {}});
    model.setShown(true);
    EXPECT_EQ(model.micState(), u"unavailable"_qs);
    EXPECT_EQ(model.screenState(), u"unavailable"_qs);
    EXPECT_FALSE(model.showsRestartHint());
}

} // namespace
