#include "tests/ui/detail/PageFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kId = QStringLiteral("2026-03-02_09-00-00");

// Keeps the files it was asked to show.
class RevealerFake : public FolderRevealer
{
public:
    void reveal(const QString &path) override { shown.append(path); }
    QStringList shown;
};

class AttachmentsTest : public PageTest
{
protected:
    // A file outside the library to attach, `size` bytes long (sparse).
    QUrl source(const QString &name, qint64 size = 3)
    {
        const QString path = tempPath(u"picked/"_qs + name);
        writeFile(path, "abc");
        if (size != 3) {
            EXPECT_TRUE(QFile::resize(path, size));
        }
        return QUrl::fromLocalFile(path);
    }
    static QStringList names(const MeetingDetailViewModel &page)
    {
        QStringList list;
        for (const QVariant &chip : page.attachments()->chips())
            list.append(chip.toMap().value(u"name"_qs).toString());
        return list;
    }
};

} // namespace

TEST_F(AttachmentsTest, TheNoticeSaysWhatHappenedInItsOrder)
{
    struct Case {
        int ok;
        int fail;
        int tooBig;
        std::optional<QString> why;
        bool syncOn;
        QString text;
    };
    const QString why = u"disco pieno"_qs;
    for (const Case &c :
        {
            Case{1, 0, 0, std::nullopt, true, u"Allegato aggiunto"_qs},
            Case{3, 0, 0, std::nullopt, true, u"3 allegati aggiunti"_qs},
            Case{0, 0, 0, std::nullopt, true, u"0 allegati aggiunti"_qs},
            Case{1, 1, 0, why, true, u"1 aggiunti · 1 non riusciti: disco pieno"_qs},
            Case{0, 1, 0, why, true, u"Allegato non riuscito: disco pieno"_qs},
            Case{0, 2, 0, std::nullopt, true, u"2 allegati non riusciti"_qs},
            Case{1,
                0,
                1,
                std::nullopt,
                true,
                u"Allegato aggiunto — troppo grande per il server di sincronizzazione: resta solo su questo computer"_qs},
            Case{2,
                1,
                2,
                why,
                true,
                u"2 aggiunti · 1 non riusciti: disco pieno — 2 troppo grandi per il server di sincronizzazione: restano solo su questo computer"_qs},
            Case{1, 0, 1, std::nullopt, false, u"Allegato aggiunto"_qs},
        })
        EXPECT_EQ(AttachmentsTab::toastText(c.ok, c.fail, c.tooBig, c.why, c.syncOn), c.text)
            << c.ok << c.fail << c.tooBig << c.syncOn;
}

TEST_F(AttachmentsTest, ASuccessGoesAfterItsTimeAFailureStaysAndFlashesClearWhateverShows)
{
    meeting(kId, {{"notes.md", "# Nota"}});
    auto page = open(kId);
    page->attachments()->showToast(1, 0, 0, std::nullopt);
    EXPECT_FALSE(page->notice()->failure());
    timers.advance(2799ms);
    EXPECT_EQ(page->notice()->text(), u"Allegato aggiunto"_qs);
    timers.advance(1ms);
    EXPECT_EQ(page->notice()->text(), QString());

    page->attachments()->showToast(0, 1, 0, u"non è un file regolare"_qs);
    EXPECT_TRUE(page->notice()->failure());
    timers.advance(10s);
    EXPECT_EQ(page->notice()->text(), u"Allegato non riuscito: non è un file regolare"_qs);

    // A flash 1.5 s after another goes when the first one's timer ends.
    page->notice()->flash(u"Riepilogo copiato"_qs);
    timers.advance(1500ms);
    page->notice()->flash(u"Salvato nelle tue note"_qs);
    timers.advance(500ms);
    EXPECT_EQ(page->notice()->text(), QString());
}

TEST_F(AttachmentsTest, FilesGetFreeNamesTheBarFollowsAndTooBigOnesAreMarkedOnlyWithSync)
{
    meeting(kId, {{"notes.md", "# Nota"}, {"attachments/report.pdf", "a"}, {"attachments/report 1.pdf", "b"}});
    syncOn = true;
    auto page = open(kId);
    EXPECT_EQ(names(*page), (QStringList{u"report 1.pdf"_qs, u"report.pdf"_qs}));
    const int refresh = page->attachments()->refreshCount();

    page->attachments()->add(
        {source(u"report.pdf"_qs), source(u"a.mov"_qs, 26'214'400), source(u"b.mov"_qs, 26'214'401)});
    ASSERT_TRUE(waitUntil([&] { return !page->attachments()->attaching(); }));
    EXPECT_EQ(page->attachments()->refreshCount(), refresh + 1);
    EXPECT_EQ(names(*page),
        (QStringList{u"a.mov"_qs, u"b.mov"_qs, u"report 1.pdf"_qs, u"report 2.pdf"_qs, u"report.pdf"_qs}));
    EXPECT_EQ(page->notice()->text(),
        u"3 allegati aggiunti — troppo grande per il server di sincronizzazione: resta solo su questo computer"_qs);
    QStringList marked;
    for (const QVariant &chip : page->attachments()->chips()) {
        if (chip.toMap().value(u"staysHere"_qs).toBool())
            marked.append(chip.toMap().value(u"name"_qs).toString());
    }
    EXPECT_EQ(marked, QStringList{u"b.mov"_qs});
    EXPECT_FALSE(page->attachments()->staysOnThisMac(folder(kId) + u"/attachments/a.mov"_qs));
    EXPECT_TRUE(page->attachments()->staysOnThisMac(folder(kId) + u"/attachments/b.mov"_qs));

    // Sync off: no mark, and the notice says nothing of it.
    syncOn = false;
    auto off = open(kId);
    EXPECT_FALSE(off->attachments()->staysOnThisMac(folder(kId) + u"/attachments/b.mov"_qs));
    for (const QVariant &chip : off->attachments()->chips())
        EXPECT_FALSE(chip.toMap().value(u"staysHere"_qs).toBool());

    // Removing every file leaves no chip: the bar goes.
    for (const QString &name : names(*page))
        page->attachments()->remove(folder(kId) + u"/attachments/"_qs + name);
    EXPECT_TRUE(page->attachments()->chips().isEmpty());
}

TEST_F(AttachmentsTest, AttachingToAMeetingWhoseFolderWentFailsWithoutMakingItAgain)
{
    meeting(kId, {{"notes.md", "# Nota"}});
    auto page = open(kId);
    ASSERT_TRUE(QDir(folder(kId)).removeRecursively()); // trashed while the page was open
    page->attachments()->add({source(u"report.pdf"_qs)});
    ASSERT_TRUE(waitUntil([&] { return !page->attachments()->attaching(); }));
    EXPECT_FALSE(QFileInfo::exists(folder(kId)));
    EXPECT_TRUE(page->notice()->failure());
    EXPECT_EQ(page->notice()->text(), u"Allegato non riuscito: la cartella della riunione non c'è più"_qs);
    timers.advance(5s);
    EXPECT_TRUE(page->notice()->failure());
}

// A file of 500 MB is copied off the main thread: the call returns at once, the event loop goes
// on turning while it copies, and the notice comes once the copy is done. Files chosen meanwhile
// are refused, and a page that moved to another meeting shows no notice of the first one.
TEST_F(AttachmentsTest, ALargeFileIsCopiedOffTheMainThread)
{
    meeting(kId, {{"notes.md", "# Nota"}});
    const QString other = u"2026-03-03_09-00-00"_qs;
    meeting(other, {{"notes.md", "# Altra"}});
    syncOn = true;
    auto page = open(kId);
    const QUrl large = source(u"registrazione.mov"_qs, 500LL * 1024 * 1024);
    QSignalSpy attaching(page->attachments(), &AttachmentsTab::attachingChanged);
    const int refresh = page->attachments()->refreshCount();

    page->attachments()->add({large});
    EXPECT_TRUE(page->attachments()->attaching());
    EXPECT_EQ(page->notice()->text(), QString());
    EXPECT_EQ(page->attachments()->refreshCount(), refresh);
    page->attachments()->add({source(u"tardi.pdf"_qs)}); // refused while the copy runs
    page->attachments()->request();
    // The main thread is free: a zero timer fires while the copy is still under way.
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        if (page->attachments()->attaching())
            ++turns;
    });
    ticker.start(0);
    ASSERT_TRUE(waitUntil([&] { return !page->attachments()->attaching(); }, 60s));
    ticker.stop();
    EXPECT_GT(turns, 0);
    EXPECT_EQ(attaching.count(), 2);
    EXPECT_EQ(page->attachments()->refreshCount(), refresh + 1);
    EXPECT_EQ(names(*page), QStringList{u"registrazione.mov"_qs});
    EXPECT_EQ(QFileInfo(folder(kId) + u"/attachments/registrazione.mov"_qs).size(), 500LL * 1024 * 1024);
    EXPECT_EQ(page->notice()->text(),
        u"Allegato aggiunto — troppo grande per il server di sincronizzazione: resta solo su questo computer"_qs);
    EXPECT_FALSE(page->notice()->failure());
    page->attachments()->remove(folder(kId) + u"/attachments/registrazione.mov"_qs); // the disk's room back
    EXPECT_TRUE(page->attachments()->chips().isEmpty());

    // Moved on before the copy ended: the file is where it was chosen for, no notice here.
    page->attachments()->showToast(0, 0, 0, std::nullopt);
    timers.advance(3s);
    page->attachments()->add({source(u"verbale.pdf"_qs)});
    page->setMeetingID(other);
    ASSERT_TRUE(waitUntil([&] { return !page->attachments()->attaching(); }));
    EXPECT_TRUE(QFileInfo::exists(folder(kId) + u"/attachments/verbale.pdf"_qs));
    EXPECT_EQ(page->notice()->text(), QString());
}

// The page hands its attachments the meeting it turns to and the file manager it was given.
TEST_F(AttachmentsTest, TheBarFollowsTheMeetingThePageTurnsToAndShowsFilesThroughTheFileManagerGiven)
{
    meeting(kId, {{"notes.md", "# Nota"}, {"attachments/offerta.pdf", "a"}});
    const QString other = u"2026-03-03_09-00-00"_qs;
    meeting(other, {{"notes.md", "# Altra"}, {"attachments/verbale.pdf", "b"}, {"attachments/budget.xlsx", "c"}});
    auto fake = std::make_shared<RevealerFake>();
    revealer = fake;
    auto page = open(kId);
    EXPECT_EQ(names(*page), QStringList{u"offerta.pdf"_qs});

    QSignalSpy chips(page->attachments(), &AttachmentsTab::changed);
    page->setMeetingID(other);
    page->appear();
    EXPECT_EQ(names(*page), (QStringList{u"budget.xlsx"_qs, u"verbale.pdf"_qs}));
    EXPECT_EQ(chips.size(), 1);

    const QString path = folder(other) + u"/attachments/verbale.pdf"_qs;
    page->attachments()->reveal(path);
    EXPECT_EQ(fake->shown, QStringList{path});
    QSignalSpy requested(page->attachments(), &AttachmentsTab::requested);
    page->attachments()->request();
    EXPECT_EQ(requested.size(), 1);
    revealer = nullptr;
}
