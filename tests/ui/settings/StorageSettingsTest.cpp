/*
 * Exercises the models behind the storage and sync pages without any QML: the preferences backup,
 * the export of all notes, the figures and deletion of old audio, and the sync page's texts and
 * switches. Each test writes meeting folders and defaults, gives the fake panels their answer,
 * calls the model and reads the outcome from files, stores and messages. The defaults and the
 * meeting store are shared objects, so the store has to be reloaded after folders are made and
 * before a page model exports them. Counting, exporting, compressing and backfilling end later
 * than the call that starts them, so tests wait for a signal or a condition first.
 */
#include "Core/ai/SecretStore.h"
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/UiLanguage.h"
#include "Core/files/Storage.h"
#include "Core/services/ShareConfig.h"
#include "Core/services/ShareTokenStore.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "tests/ui/settings/StorageFixture.h"
#include "ui/settings/AudioSpaceModel.h"
#include "ui/settings/SettingsBackup.h"
#include "ui/settings/StorageSectionModel.h"
#include "ui/settings/SyncSectionModel.h"
#include "ui/theme/LibraryExport.h"
#include "ui/theme/NoteExporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Status = SyncEngine::Status;

// A folder dated that many days back, as the audio rules read a meeting's age.
void ageFolder(const QString &folder, int days)
{
    // 89 days come to 7,689,600 seconds and 91 to 7,862,400. The product is made in 64 bits, so a
    // large number of days cannot overflow an int.
    const qint64 seconds = QDateTime::currentSecsSinceEpoch() - qint64(days) * 86400;
    // Access time first, modification time second.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // Call this after the folder's content is complete: creating or removing an entry sets its
    // modification time to now and would undo the ageing. A failure here ends only this helper.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
}

// Bytes that are not JSON, or whose top level is not an object, give an empty object. A check that
// a key is absent would pass on that as well, so it needs a check on a present value beside it.
QJsonObject parsed(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

class BackupTest : public StorageFixture
{
};

TEST_F(BackupTest, ExportCarriesCredentialsOnlyWhenAskedSortedAndOwnerOnly)
{
    // The values below cover the kinds a preference can have here: text, number, boolean, list and
    // map.
    Defaults &defaults = Defaults::shared();
    defaults.set(u"themePresetID"_qs, u"lime"_qs);
    defaults.set(u"textSize"_qs, qint64(2));
    defaults.set(u"autoRecord"_qs, true);
    defaults.set(u"selectedCalendarIDs"_qs, QVariantList{u"casa"_qs, u"lavoro"_qs});
    defaults.set(u"excludedAppIDs"_qs, QVariantMap{{u"obs"_qs, u"OBS Studio"_qs}});
    defaults.set(u"userName"_qs, u"Anna"_qs); // not a backup key
    // The two halves are stored apart: the address shows up among the exported preferences, the
    // token only when the keys are asked for.
    ASSERT_TRUE(ShareConfig::set(u"https://share.example.org/api.php"_qs, u"segreto-condivisione"_qs));
    // The secret comes first and the name it is stored under second.
    ASSERT_TRUE(SecretStore::save(u"sk-openai"_qs, u"apikey-openai"_qs));

    const QJsonObject without = parsed(SettingsBackup::snapshot(false).value());
    EXPECT_EQ(without.value(u"app"_qs).toString(), u"Norvane"_qs);
    EXPECT_EQ(without.value(u"version"_qs).toInt(), 1);
    EXPECT_FALSE(without.contains(u"apiKeys"_qs));
    const QJsonObject prefs = without.value(u"prefs"_qs).toObject();
    // QJsonObject gives its keys in sorted order, so the expected list is alphabetical. Comparing
    // the whole list also shows that userName was left out.
    EXPECT_EQ(prefs.keys(),
        (QStringList{u"autoRecord"_qs,
            u"excludedAppIDs"_qs,
            u"selectedCalendarIDs"_qs,
            u"shareEndpoint"_qs,
            u"textSize"_qs,
            u"themePresetID"_qs}));
    EXPECT_FALSE(prefs.contains(u"shareToken"_qs)); // a credential stays home without the keys

    const QByteArray withBytes = SettingsBackup::snapshot(true).value();
    const QJsonObject with = parsed(withBytes);
    EXPECT_EQ(with.value(u"apiKeys"_qs).toObject(), (QJsonObject{{u"apikey-openai"_qs, u"sk-openai"_qs}}));
    // The token travels under "prefs", beside its address, and not under "apiKeys".
    EXPECT_EQ(with.value(u"prefs"_qs).toObject().value(u"shareToken"_qs).toString(), u"segreto-condivisione"_qs);
    // The raw bytes are searched because parsing would lose the layout. This line proves that the
    // key is there, indented by two spaces.
    EXPECT_TRUE(withBytes.contains("\n  \"apiKeys\""));
    // Sorted order puts "apiKeys" before "app", since "i" comes before "p" in the third letter. A
    // missing key would give -1 and pass here, which is why the line above has to hold too.
    EXPECT_LT(withBytes.indexOf("\"apiKeys\""), withBytes.indexOf("\"app\""));

    // With the keys asked for but none stored, there is no "apiKeys" either.
    ASSERT_TRUE(SecretStore::remove(u"apikey-openai"_qs));
    EXPECT_FALSE(parsed(SettingsBackup::snapshot(true).value()).contains(u"apiKeys"_qs));

    // Over a file that others could read, the backup is its owner's alone.
    const QString path = tempPath(u"Norvane-preferenze.norvaneprefs"_qs);
    // The file exists beforehand with wider permissions because a mode given at creation has no
    // effect on a file already there; the export has to narrow them itself.
    writeFile(path, "old");
    ASSERT_TRUE(QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    dialogs->savePath = path;
    EXPECT_TRUE(SettingsBackup::exportToFile(true));
    // Qt reports the owner's rights twice, as Owner and as User bits. The mask drops the Owner
    // bits and keeps User, Group and Other, so any right left to the last two would show.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The same rule read from the file system's own mode bits: 0600 is read and write for the
    // owner and nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(parsed(readFile(path)).value(u"prefs"_qs).toObject().value(u"themePresetID"_qs), u"lime"_qs);

    // A cancelled panel writes nothing.
    dialogs->savePath.clear();
    // Removed first, so that its absence afterwards shows the cancelled export did not write it.
    QFile::remove(path);
    EXPECT_FALSE(SettingsBackup::exportToFile(false));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(BackupTest, ImportAppliesTheListedKeysWithTheirTypes)
{
    const QString here = home() + u"/Note"_qs;
    QDir().mkpath(here);
    struct Case {
        const char *name;
        QByteArray file;
        bool applied;
    };
    // The files are imported one after another into the same defaults, so what is checked after
    // the loop is the sum of them all. The first two must return false and change nothing: "lime"
    // from the list would otherwise be a sign that it was read.
    const QList<Case> cases = {
        {"a top-level list", R"([{"prefs":{"themePresetID":"lime"}}])", false},
        {"not JSON", "prefs: lime", false},
        {"prefs and keys",
            R"({"prefs":{"themePresetID":"uva","textSize":3,"autoRecord":true,"summaryDetail":null,
                "selectedCalendarIDs":["a","b"],"excludedAppIDs":{"zoom":"zoom"},"userName":"Eva",
                "appLanguage":"en","shareToken":"tok-123","recordingsFolder":"/Users/altro/Dropbox/Note"},
               "apiKeys":{"apikey-gemini":"g-key","other":"x"}})",
            true},
        {"a number among the keys",
            R"({"prefs":{"appearance":"dark"},"apiKeys":{"apikey-openai":42,"apikey-gemini":"g2"}})",
            true},
        {"a folder that exists here", QByteArray(R"({"prefs":{"recordingsFolder":")") + here.toUtf8() + "\"}}", true},
    };
    Defaults &defaults = Defaults::shared();
    // Stored beforehand so that the null in the third file has a value it could wrongly erase.
    defaults.set(u"summaryDetail"_qs, u"sintetico"_qs);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tempPath(QString::fromLatin1(c.name) + u".norvaneprefs"_qs);
        writeFile(path, c.file);
        dialogs->openPath = path;
        EXPECT_EQ(SettingsBackup::importFromFile(), c.applied);
    }
    // From the third file; the later ones name no theme, so its value stands.
    EXPECT_EQ(defaults.value(u"themePresetID"_qs), QVariant(u"uva"_qs));
    // JSON has one kind of number, which could come back as a double. The import has to store a
    // whole number as a 64-bit integer, the type the export test sets as well.
    EXPECT_EQ(defaults.value(u"textSize"_qs).typeId(), QMetaType::LongLong);
    EXPECT_EQ(defaults.integer(u"textSize"_qs), 3);
    EXPECT_EQ(defaults.boolean(u"autoRecord"_qs), true);
    EXPECT_EQ(defaults.stringArray(u"selectedCalendarIDs"_qs), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(defaults.dictionary(u"excludedAppIDs"_qs), (QVariantMap{{u"zoom"_qs, u"zoom"_qs}}));
    EXPECT_EQ(defaults.string(u"summaryDetail"_qs), u"sintetico"_qs); // a null is skipped alone
    // The file names it, but it is not one of the backup's keys, so it is not taken.
    EXPECT_FALSE(defaults.contains(u"userName"_qs));
    EXPECT_EQ(defaults.string(u"appearance"_qs), u"dark"_qs);
    // The imported language is in force at once, not merely stored.
    EXPECT_EQ(UiLanguage::resolvedCode(), u"en"_qs);
    // The share token went to the token store, never into the defaults.
    EXPECT_FALSE(defaults.contains(u"shareToken"_qs));
    EXPECT_EQ(ShareConfig::tokenStore().load(), u"tok-123"_qs);
    // The keys of the first file came in; a number made the second file bring none.
    EXPECT_EQ(SecretStore::load(u"apikey-gemini"_qs), u"g-key"_qs);
    EXPECT_EQ(SecretStore::load(u"apikey-openai"_qs), std::nullopt);
    // Another computer's folder was skipped, one that exists here was taken.
    EXPECT_EQ(defaults.string(u"recordingsFolder"_qs), here);

    // A cancelled panel returns false, just as an unreadable file does.
    dialogs->openPath.clear();
    EXPECT_FALSE(SettingsBackup::importFromFile());
}

// The notes folder of a backup is taken only when it is an absolute folder here that is empty or
// already a library; anything else is skipped and said, and the folder stays as it was.
TEST_F(BackupTest, ANotesFolderIsTakenOnlyWhenEmptyOrALibrary)
{
    const QString empty = tempPath(u"empty"_qs);
    QDir().mkpath(empty);
    const QString library = tempPath(u"library"_qs);
    // The _folders.json file alone, with no meeting beside it, is enough for the folder to count
    // as a library.
    writeFile(library + u"/_folders.json"_qs, "[]");
    const QString meetings = tempPath(u"meetings"_qs);
    // This one has no _folders.json: a meeting folder with its usual date name makes it a library.
    makeMeetingFolder(meetings, u"2026-03-01_09-00-00"_qs, {{u"meta.json"_qs, R"({"title":"x"})"}});
    // The home gets a hidden file and an ordinary folder, so it is neither empty nor a library.
    writeFile(home() + u"/.bashrc"_qs, "# mine");
    QDir().mkpath(home() + u"/Documenti"_qs);
    const QString current = tempPath(u"current"_qs);
    QDir().mkpath(current);
    // A name that only looks like a meeting's: one that ends in a line feed.
    const QString lookalike = tempPath(u"lookalike"_qs);
    // In many regular expressions "$" also matches just before a final line feed, so a check of
    // the name built on it would accept this one.
    makeMeetingFolder(lookalike, u"2026-01-01_10-00-00\n"_qs, {{u"meta.json"_qs, R"({"title":"x"})"}});
    // One folder value and its outcome. The value is raw JSON pasted into the file, so texts carry
    // their own quotes and a bare number can be tried. A null "taken" means the folder is skipped,
    // and "said" is then a part of the message expected. Paths are stored in clean form: "empty/"
    // loses its slash, and "x/../meetings" becomes "meetings" although there is no "x".
    const struct {
        const char *name;
        QByteArray value; // JSON
        std::optional<QString> taken;
        const char *said;
    } cases[] = {
        {"the current folder", R"(".")", std::nullopt, "non è un percorso completo"},
        {"a relative path", R"("Note/2026")", std::nullopt, "non è un percorso completo"},
        {"the home", "\"" + home().toUtf8() + "\"", std::nullopt, "non è vuota e non contiene note di Norvane"},
        {"the root", R"("/")", std::nullopt, "non è vuota"},
        {"not here", R"("/Users/altro/Dropbox/Note")", std::nullopt, "non esiste su questo computer"},
        {"a number", "7", std::nullopt, "il file non ne indica una"},
        {"an empty folder", "\"" + empty.toUtf8() + "/\"", empty, ""},
        {"a library", "\"" + library.toUtf8() + "\"", library, ""},
        {"a library of meetings", "\"" + tempPath(u"x/../meetings"_qs).toUtf8() + "\"", meetings, ""},
        {"a meeting name and a line feed",
            "\"" + lookalike.toUtf8() + "\"",
            std::nullopt,
            "non è vuota e non contiene note di Norvane"},
    };
    Defaults::shared().set(u"recordingsFolder"_qs, current);
    // Hidden entries are listed too, so that a probe file left behind under a dotted name would be
    // noticed.
    const QStringList homeBefore = QDir(home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round, as a folder taken by one case would otherwise be the current
        // one for the next.
        Defaults::shared().set(u"recordingsFolder"_qs, current);
        QStringList skipped;
        // The import succeeds even when the folder is refused; the refusal is told only through
        // the list.
        ASSERT_TRUE(
            SettingsBackup::importData("{\"prefs\":{\"recordingsFolder\":" + c.value + ",\"appearance\":\"dark\"}}",
                &skipped));
        EXPECT_EQ(Defaults::shared().string(u"recordingsFolder"_qs), c.taken.value_or(current));
        EXPECT_EQ(Defaults::shared().string(u"appearance"_qs), u"dark"_qs); // the rest is taken all the same
        if (c.taken) {
            EXPECT_TRUE(skipped.isEmpty()) << skipped.join(u' ').toStdString();
        } else {
            // An ASSERT, since first() below must not be called on an empty list. One skipped
            // folder gives exactly one message.
            ASSERT_EQ(skipped.size(), 1);
            EXPECT_TRUE(skipped.first().startsWith(u"La cartella delle note del file non è stata usata: "_qs));
            EXPECT_TRUE(skipped.first().contains(QString::fromUtf8(c.said))) << skipped.first().toStdString();
        }
    }
    // Nothing was written into any of them.
    EXPECT_EQ(QDir(home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), homeBefore);
    EXPECT_TRUE(QDir(empty).isEmpty());
}

// Notes in the library's own folder, exported into a folder of the test's.
class AllNotesExportTest : public StorageFixture
{
};

TEST_F(AllNotesExportTest, NamesNotesOrTranscriptsOnceEachAndShowsTheFolder)
{
    const QString root = Storage::recordingsDirectory();
    // The colon and the slash are dropped and not replaced, so "Piano: Q2/2026" becomes "Piano
    // Q22026" in the file name.
    makeMeetingFolder(root,
        u"2026-03-01_09-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Piano: Q2/2026"})"}, {u"notes.md"_qs, "# Piano"}});
    // An empty notes.md counts as no note, so the transcript is exported in its place.
    makeMeetingFolder(root,
        u"2026-03-02_09-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Solo trascrizione"})"},
            {u"notes.md"_qs, ""},
            {u"transcript.txt"_qs, "Ciao a tutti"}});
    // With neither a note nor a transcript there is nothing to write. The meeting is passed over
    // without counting as a failure.
    makeMeetingFolder(root, u"2026-03-03_09-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Niente"})"}});
    // Names that differ only in case would be one file on a disk that ignores case, so they are
    // numbered as duplicates. The entry without a title becomes "Nota".
    const QList<LibraryExport::Entry> entries = {
        {u"2026-03-01_09-00-00"_qs, root + u"/2026-03-01_09-00-00"_qs, u"Piano: Q2/2026"_qs},
        {u"2026-03-02_09-00-00"_qs, root + u"/2026-03-02_09-00-00"_qs, u"Solo trascrizione"_qs},
        {u"2026-03-03_09-00-00"_qs, root + u"/2026-03-03_09-00-00"_qs, u"Niente"_qs},
        // The same id and title in other cases: " (2)", " (3)".
        {u"2026-03-01_09-00-00"_qs, root + u"/2026-03-01_09-00-00"_qs, u"PIANO Q22026"_qs},
        {u"2026-03-01_09-00-00"_qs, root + u"/2026-03-01_09-00-00"_qs, u"piano q22026"_qs},
        {u"2026-03-01_09-00-00"_qs, root + u"/2026-03-01_09-00-00"_qs, QString()},
    };
    const QString out = tempPath(u"esportate"_qs);
    QDir().mkpath(out);
    // A file from an earlier export is replaced, not numbered: only names already used in the same
    // run get a " (2)".
    writeFile(out + u"/2026-03-01_09-00-00 Piano Q22026.md"_qs, "vecchio");
    const LibraryExport::Result result = LibraryExport::write(entries, out);
    EXPECT_EQ(result.failed, 0);
    // In the order of the entries. Six go in and five come out, the meeting titled "Niente" being
    // the one left out.
    EXPECT_EQ(result.written,
        (QStringList{u"2026-03-01_09-00-00 Piano Q22026.md"_qs,
            u"2026-03-02_09-00-00 Solo trascrizione.md"_qs,
            u"2026-03-01_09-00-00 PIANO Q22026 (2).md"_qs,
            u"2026-03-01_09-00-00 piano q22026 (3).md"_qs,
            u"2026-03-01_09-00-00 Nota.md"_qs}));
    EXPECT_EQ(readFile(out + u"/2026-03-01_09-00-00 Piano Q22026.md"_qs), "# Piano"); // replaced
    EXPECT_EQ(readFile(out + u"/2026-03-02_09-00-00 Solo trascrizione.md"_qs), "Ciao a tutti");

    // Through the page: a cancelled panel writes nothing and shows nothing.
    MeetingStore::shared().reload();
    StorageSectionModel page;
    // An empty folder is the fake's answer for a cancelled panel.
    dialogs->folder.clear();
    page.exportAllNotes();
    EXPECT_EQ(dialogs->asked, 1);
    EXPECT_FALSE(page.exporting());
    EXPECT_TRUE(revealer->revealed.isEmpty());

    const QString chosen = tempPath(u"scelta"_qs);
    QDir().mkpath(chosen);
    dialogs->folder = chosen;
    // The spy is attached before the export starts, so that it cannot miss the signal.
    QSignalSpy exported(&page, &StorageSectionModel::exported);
    page.exportAllNotes();
    // The files are written after exportAllNotes() has returned; wait() runs the event loop for up
    // to ten seconds until the signal comes.
    ASSERT_TRUE(exported.wait(10000));
    // Two of the store's three meetings have something to write.
    EXPECT_EQ(exported.first().first().toStringList().size(), 2);
    EXPECT_EQ(revealer->revealed, QStringList{chosen});
    EXPECT_EQ(QDir(chosen).entryList(QDir::Files).size(), 2);
    // The page says how many went where.
    EXPECT_FALSE(page.exportFailed());
    EXPECT_EQ(page.exportResult(), u"2 note esportate in %1."_qs.arg(NoteExporter::shownPath(chosen)));
}

// A meeting's file holds what the meeting holds: the AI note, then the user's own notes with
// the actions written by hand; one of personal notes alone gets a file that opens with its title.
TEST_F(AllNotesExportTest, AFileHoldsTheAINoteThenThePersonalNotes)
{
    const QString root = Storage::recordingsDirectory();
    // It has all three sources. The expected document below holds the note and the personal notes
    // but not the transcript.
    const QString both = makeMeetingFolder(root,
        u"2026-03-01_09-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Budget"})"},
            {u"notes.md"_qs, "# Budget\n- [ ] Offerta"},
            {u"mynotes.md"_qs, "Chiedere ad Anna\n- [ ] **Marco** — Chiamare il fornitore 📅 2026-03-09\n"},
            {u"transcript.txt"_qs, "Ciao a tutti"}});
    const QString mine = makeMeetingFolder(root,
        u"2026-03-02_09-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Appunti"})"}, {u"mynotes.md"_qs, "Solo mie note"}});
    // Its personal notes are only spaces, a tab and line feeds, which must not produce a heading
    // with nothing under it.
    const QString blank = makeMeetingFolder(root,
        u"2026-03-03_09-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Bianca"})"}, {u"mynotes.md"_qs, " \n\t\n"}, {u"notes.md"_qs, "# Bianca\n"}});
    // A blank line parts the note from the heading of the personal notes, and the document ends in
    // a single line feed. The action written by hand keeps its line exactly.
    EXPECT_EQ(LibraryExport::document({u"a"_qs, both, u"Budget"_qs}),
        "# Budget\n- [ ] Offerta\n\n## Le mie note\n\nChiedere ad Anna\n- [ ] **Marco** — Chiamare il fornitore 📅 "
        "2026-03-09\n");
    // With no AI note to open the file, the meeting's title becomes its first heading, and the
    // final line feed is added.
    EXPECT_EQ(LibraryExport::document({u"b"_qs, mine, u"Appunti"_qs}),
        "# Appunti\n\n## Le mie note\n\nSolo mie note\n");
    // Personal notes of white space alone add nothing: the note stays as it is.
    EXPECT_EQ(LibraryExport::document({u"c"_qs, blank, u"Bianca"_qs}), "# Bianca\n");

    // A write that fails is counted and told, with the others written.
    const QString out = tempPath(u"parziale"_qs);
    // A folder already sits under the very name the Budget note would get, so that one write must
    // fail. Unlike a read-only folder, this also works when the tests run as root.
    ASSERT_TRUE(QDir().mkpath(out + u"/2026-03-01_09-00-00 Budget.md"_qs));
    MeetingStore::shared().reload();
    StorageSectionModel page;
    dialogs->folder = out;
    QSignalSpy exported(&page, &StorageSectionModel::exported);
    page.exportAllNotes();
    ASSERT_TRUE(exported.wait(10000));
    // In the store's order, the newest first.
    EXPECT_EQ(exported.first().first().toStringList(),
        (QStringList{u"2026-03-03_09-00-00 Bianca.md"_qs, u"2026-03-02_09-00-00 Appunti.md"_qs}));
    // One failure is enough to set this, though two files were written; the signal above lists
    // only those two.
    EXPECT_TRUE(page.exportFailed());
    EXPECT_TRUE(page.exportResult().startsWith(u"Alcune note non sono state scritte"_qs))
        << page.exportResult().toStdString();
}

// Two meetings 91 and 89 days old, one with only a compressed copy, one with an attachment.
class AudioSpaceTest : public StorageFixture
{
protected:
    // Files have distinct sizes, so a wrong sum tells which of them was counted or missed. The
    // ages are set last, because making the attachments folder inside "old" would renew its date.
    // At 91 and 89 days the two recordings lie just either side of the age at which audio counts
    // as old.
    void SetUp() override
    {
        StorageFixture::SetUp();
        root = tempPath(u"archivio"_qs);
        old = makeMeetingFolder(root,
            u"old"_qs,
            {{u"mixed_16k.wav"_qs, QByteArray(1000, 'w')}, {u"notes.md"_qs, QByteArray(50, 'n')}});
        makeMeetingFolder(old, u"attachments"_qs, {{u"big.pdf"_qs, QByteArray(5000, 'p')}});
        recent = makeMeetingFolder(root, u"recent"_qs, {{u"mixed_16k.wav"_qs, QByteArray(2000, 'w')}});
        copyOnly = makeMeetingFolder(root, u"copy"_qs, {{u"audio.m4a"_qs, QByteArray(300, 'a')}});
        ageFolder(old, 91);
        ageFolder(recent, 89);
        ageFolder(copyOnly, 120);
        // The model asks for its folders through this function, so a test can swap the list later
        // without touching the disk.
        model.setFolders([this] { return QStringList{old, recent, copyOnly}; });
    }

    // Starts a count and waits for its end. The figures are optional, so they may be dereferenced
    // only after this.
    void counted()
    {
        QSignalSpy changed(&model, &AudioSpaceModel::statsChanged);
        model.recount();
        ASSERT_TRUE(waitUntil([&] { return model.counted(); }));
    }

    QString root, old, recent, copyOnly;
    AudioSpaceModel model;
};

TEST_F(AudioSpaceTest, FiguresMessagesAndRecount)
{
    EXPECT_FALSE(model.counted());
    counted();
    const AudioArchive::Stats stats = *model.stats();
    // The two WAV files, 1000 and 2000 bytes; the age plays no part in the totals.
    EXPECT_EQ(stats.wavBytes, 3000);
    EXPECT_EQ(stats.compressedBytes, 300);
    EXPECT_EQ(stats.otherBytes, 50); // the attachment in a sub-folder is not counted
    // Only "old" qualifies: "recent" is too young and "copy" has no WAV left to compress.
    EXPECT_EQ(stats.compressibleCount, 1);
    // 87 percent of the old folder's 1000 WAV bytes, so this is not simply the size of the file.
    EXPECT_EQ(stats.compressibleBytes, 870);
    // 3000 + 300 + 50 bytes. The recordings below are the same sum without the 50 of the notes.
    EXPECT_EQ(model.archiveText(), AudioSpaceModel::sizeText(3350));
    EXPECT_EQ(model.recordingsText(), AudioSpaceModel::sizeText(3300));
    EXPECT_EQ(model.notesText(), AudioSpaceModel::sizeText(50));
    // Sizes are written in the user's locale with one decimal and in steps of 1000, not 1024.
    EXPECT_EQ(AudioSpaceModel::sizeText(3350), QLocale().formattedDataSize(3350, 1, QLocale::DataSizeSIFormat));
    EXPECT_TRUE(model.offersCompression());
    EXPECT_TRUE(model.compressibleText().startsWith(u"1 "_qs)) << model.compressibleText().toStdString();
    EXPECT_FALSE(model.showsLightestNote());
    EXPECT_TRUE(model.offersDeletion());

    // A count overtaken by a newer one is dropped: the later token wins.
    const int before = model.token();
    model.recount();
    model.recount();
    // Each recount takes a token of its own, even one whose result will be dropped, so two calls
    // raise it by two.
    EXPECT_EQ(model.token(), before + 2);
    // A count over so few folders may be done before its wait begins, so only its end is awaited.
    ASSERT_TRUE(waitUntil([&] { return model.counted(); }));

    // Deleting moves the old folders' audio to the Trash, keeps the notes, and recounts.
    model.deleteOldAudio();
    // 1000 bytes of WAV from "old" and 300 of compressed audio from "copy". The 2000 of "recent"
    // are not included, as it is 89 days old.
    EXPECT_EQ(model.message(), u"Liberati %1."_qs.arg(AudioSpaceModel::sizeText(1300)));
    EXPECT_FALSE(QFileInfo::exists(old + u"/mixed_16k.wav"_qs));
    EXPECT_FALSE(QFileInfo::exists(copyOnly + u"/audio.m4a"_qs));
    EXPECT_TRUE(QFileInfo::exists(old + u"/notes.md"_qs));
    EXPECT_TRUE(QFileInfo::exists(recent + u"/mixed_16k.wav"_qs));
    ASSERT_TRUE(waitUntil([&] { return model.counted(); }));
    // The one remaining WAV is in the folder too young to compress.
    EXPECT_FALSE(model.offersCompression());
    EXPECT_TRUE(model.showsLightestNote());

    // A second deletion finds nothing, and the message says so in place of a size of zero.
    model.deleteOldAudio();
    EXPECT_EQ(model.message(), u"Niente da eliminare."_qs);
    model.compressOldAudio();
    // The old message may still be standing when the compression starts, and its end is told by
    // working() turning false.
    ASSERT_TRUE(waitUntil([&] { return !model.working() && !model.message().isEmpty(); }));
    EXPECT_EQ(model.message(), u"Niente da comprimere."_qs);

    // No meetings: zero figures, nothing to offer.
    model.setFolders([] { return QStringList(); });
    counted();
    EXPECT_EQ(model.archiveText(), AudioSpaceModel::sizeText(0));
    EXPECT_FALSE(model.offersCompression());
    // Unlike the state after the deletion, where a recording and a note remained, an empty archive
    // has no lightest note to speak of.
    EXPECT_FALSE(model.showsLightestNote());
    EXPECT_FALSE(model.offersDeletion());
}

// Gives the model an engine of its own, so that forced states do not reach the shared one. That
// engine still reads the shared defaults, which is how a test switches sync on or off. It is
// declared before the model and is therefore destroyed after it.
class SyncSectionTest : public StorageFixture
{
protected:
    SyncEngine engine{Defaults::shared(), Clock::shared()};
    SyncSectionModel model;
    void SetUp() override
    {
        StorageFixture::SetUp();
        model.setEngine(&engine);
    }
};

TEST_F(SyncSectionTest, StateTextsAndTintsAsATable)
{
    using Status = SyncEngine::Status;
    using Tint = SyncSectionModel::Tint;
    // One row of engine status, user's switch and starting flag, with the text, tint and button
    // state they must give.
    struct Case {
        Status status;
        bool enabled;
        bool starting;
        QString text;
        Tint tint;
        bool buttons;
    };
    // The first three rows have the same status and differ only in the other two inputs: switched
    // off by the user, starting, or switched on without having started. The buttons are disabled
    // when the user has sync off and while a pass is running.
    const QList<Case> cases = {
        {Status::off, false, false, u"Disattivata"_qs, Tint::secondary, false},
        {Status::off, true, true, u"Avvio…"_qs, Tint::secondary, true},
        {Status::off,
            true,
            false,
            u"Non attiva (serve un account per il server di sincronizzazione)"_qs,
            Tint::secondary,
            true},
        {Status::idle, true, false, u"Attiva"_qs, Tint::green, true},
        {Status::syncing, true, false, u"Sincronizzazione in corso…"_qs, Tint::secondary, false},
        {Status::failed, true, false, u"Problema"_qs, Tint::red, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Defaults::shared().set(u"syncEnabled"_qs, c.enabled);
        // The failure message is given in all the rows, so that the last check can show it is
        // passed on only when the status is failed.
        engine.setStateForTesting(
            {.status = c.status, .failureMessage = u"Il server non risponde."_qs, .isStarting = c.starting});
        // Compared as std::string so that a mismatch is printed as readable text.
        EXPECT_EQ(model.stateText().toStdString(), c.text.toStdString());
        EXPECT_EQ(model.stateTint(), c.tint);
        EXPECT_EQ(model.buttonsEnabled(), c.buttons);
        EXPECT_EQ(model.failed(), c.status == Status::failed);
        EXPECT_EQ(model.failureMessage(), c.status == Status::failed ? u"Il server non risponde."_qs : QString());
    }
}

TEST_F(SyncSectionTest, LastPassPendingAndTheAudioSwitch)
{
    QSignalSpy changed(&model, &SyncSectionModel::stateChanged);
    engine.setStateForTesting({.status = Status::idle});
    // One change of state gives one signal. With no time of a last pass the text is "Mai", and
    // with nothing pending "Nessuno".
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.lastSyncText(), u"Mai"_qs);
    EXPECT_EQ(model.pendingText(), u"Nessuno"_qs);
    // The time is built as local and handed over in UTC, so the text must be turned back into
    // local time: 14:07 is expected in whatever time zone the tests run.
    engine.setStateForTesting({.status = Status::idle,
        .lastSyncedAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7), Qt::LocalTime).toUTC(),
        .pendingCount = 3});
    EXPECT_EQ(model.lastSyncText(), u"5 marzo, 14:07"_qs);
    EXPECT_EQ(model.pendingText(), u"3 da inviare"_qs);

    // Turning audio sync on backfills once, however often it is switched meanwhile; off stores false.
    AudioSpaceModel audio;
    audio.setFolders([] { return QStringList(); });
    model.setAudioSpace(&audio);
    // Counts how often the model asks for the folders, which stands for the number of backfills
    // started.
    int listed = 0;
    const QString folder = makeMeetingFolder(tempPath(u"archivio"_qs), u"m"_qs, {{u"mixed_16k.wav"_qs, "not audio"}});
    model.setFolders([&] {
        ++listed;
        return QStringList{folder};
    });
    model.setAudioSync(true);
    // The second switch is made only while the backfill is still running. Had it ended already,
    // switching again could rightly start another, and the count of one below would not hold.
    if (model.backfilling())
        model.setAudioSync(true);
    EXPECT_TRUE(Defaults::shared().boolean(u"syncAudio"_qs).value_or(false));
    ASSERT_TRUE(waitUntil([&] { return !model.backfilling(); }));
    EXPECT_EQ(listed, 1);
    // The token was 0 on this fresh model, so a value of 1 means exactly one recount followed the
    // backfill.
    EXPECT_EQ(audio.token(), 1); // the audio space counts again
    model.setAudioSync(false);
    // An optional without a value does not equal false, so this shows that false was stored and
    // the key not just removed.
    EXPECT_EQ(Defaults::shared().boolean(u"syncAudio"_qs), false);
    // Turning audio sync off does not go through the folders again.
    EXPECT_EQ(listed, 1);
}

} // namespace
