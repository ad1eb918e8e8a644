/*
 * Runs the meeting page's publish and withdraw paths from the view model down to an HTTP exchange,
 * then checks both ends: what the request carried, and what "meta.json", the clipboard, the notice
 * and the share state say afterwards. The fixture points the share endpoint at a loopback server
 * whose answers follow two switches, failing and delay. A test writes a meeting folder, opens a
 * page on it, calls publish() or unpublish(), and waits with settle() before it looks at the
 * outcome, because the work goes on after the call returns. Request bodies are decrypted with the
 * published key, so the note itself is compared.
 */
#include "tests/ui/detail/PageFixture.h"

#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/base/SettingsKeys.h"
#include "Core/services/ShareConfig.h"
#include "Core/store/MetaFile.h"
#include "platform/crypto/Crypto.h"
#include "tests/services/ShareTestSupport.h"
#include "tests/support/HttpTestServer.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kId = QStringLiteral("2026-03-02_09-00-00");
const QByteArray kNote = QByteArrayLiteral("# Budget\n- Fornitore scelto\n");
// The server's answers and the expected links share this prefix: a full link is the prefix, the
// page's id, "#" and the key text, as in "p/page7#" followed by kOldKey.
const QString kPages = QStringLiteral("https://share.norvane.app/p/");
const QString kOldKey = ShareServiceHttp::keyText(QByteArray(32, 'k'));

// "meta.json" of a meeting already published as "page7".
QByteArray publishedMeta(const QByteArray &extra = {})
{
    // The extra text is spliced in right after the opening brace, so it must bring its own
    // trailing comma, as "audioHeld":true, does. The stored hash is the plain word "old", which
    // lets a test see that a publication replaced it.
    return "{" + extra + R"("publishedHash":"old","publishedId":"page7","publishedKey":")" + kOldKey.toLatin1()
        + R"(","publishedTranscript":true,"publishedURL":"https://share.norvane.app/p/page7#)" + kOldKey.toLatin1()
        + R"(","title":"Budget"})";
}

} // namespace

// The page's web copy against the share service on loopback: a service that keeps a page's
// id when it is given one and names new pages "page1", or answers every request with a
// server error.
class ShareTasksTest : public PageTest
{
protected:
    void SetUp() override
    {
        // The order matters: the server has to be listening before baseUrl() is written to the
        // defaults.
        PageTest::SetUp();
        ASSERT_TRUE(m_server.start());
        m_tokens = std::make_shared<FakeTokenStore>();
        m_tokens->token = QStringLiteral("0123456789abcdef0123456789abcdef");
        ShareConfig::setTokenStore(m_tokens);
        Defaults::shared().set(QStringLiteral("shareEndpoint"), QString(m_server.baseUrl().toString() + u"/api.php"));
        // A short timeout and retry delay keep the failure tests quick. A delayed answer has to
        // stay well under the 2 s, or the request would count as failed.
        share = std::make_shared<ShareServiceHttp>(ShareServiceHttp::Options{.timeout = 2s, .retryDelay = 20ms});
        // The handler reads failing and delay at each request, so a test can change them after the
        // page is open and even between two publications.
        m_server.setHandler([this](const HttpTestServer::Request &request) { return answer(request); });
        // A known text on the clipboard lets a test prove that no link was copied: it must still
        // read "prima" after a failure.
        QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
    }
    void TearDown() override
    {
        // The token store is set through a static call and outlives the fixture, so the fake one
        // is taken out here before the next test can meet it.
        ShareConfig::setTokenStore(nullptr);
        PageTest::TearDown();
    }

    HttpTestServer::Reply answer(const HttpTestServer::Request &request) const
    {
        // Checked before the body is read, so withdrawals fail in the same way as publications.
        if (failing)
            return HttpTestServer::Reply::json(R"({"error":"servizio fermo"})", 500);
        // A body that is not a JSON object counts as an empty one and is answered like a first
        // publication, with "page1".
        const QJsonObject body = Json::parseObject(request.body).value_or(QJsonObject());
        if (body.value(u"action").toString() == u"unpublish")
            return HttpTestServer::Reply::json("{}");
        // An id in the request comes back unchanged: "page7" gives "page7" and its URL, while a
        // request without one gets "page1". This is how a test tells an update from a new page.
        QString id = body.value(u"id").toString();
        if (id.isEmpty())
            id = QStringLiteral("page1");
        HttpTestServer::Reply reply = HttpTestServer::Reply::json(
            Json::write(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("url"), QString(kPages + id)}}));
        // Only a successful publication is held back; withdrawals and server errors are answered
        // without this delay.
        reply.delay = delay;
        return reply;
    }

    // Requests count from 0 in order of arrival. An index past the last one gives an empty object,
    // on which a check that a key is absent would pass for the wrong reason, so tests assert
    // requestCount() first.
    QJsonObject sent(int index) const
    {
        return Json::parseObject(m_server.requests().value(index).body).value_or(QJsonObject());
    }
    // The note the request carried, opened with the key of the link.
    QJsonObject opened(int index, const QString &keyText) const
    {
        // The body's "cipher" is base64 of the combined box. A box that cannot be split, a key
        // that cannot be decoded, a failed decryption and plain text that is not JSON all end as
        // an empty object, so a wrong key shows up as missing content.
        const QByteArray cipher = QByteArray::fromBase64(sent(index).value(u"cipher").toString().toLatin1());
        const std::optional<Crypto::SealedBox> box = Crypto::SealedBox::fromCombined(cipher);
        const std::optional<QByteArray> key = ShareServiceHttp::decodeKey(keyText);
        if (!box || !key)
            return {};
        return Json::parseObject(Crypto::aesGcmOpen(*key, *box).value_or(QByteArray())).value_or(QJsonObject());
    }
    // Uses the service's own derivation, so a comparison shows which key a request was signed
    // with, not that the derivation itself is right. Text that does not decode gives the proof of
    // an empty key, hence the checks on key length elsewhere.
    static QString proof(const QString &keyText)
    {
        return ShareServiceHttp::editProof(ShareServiceHttp::decodeKey(keyText).value_or(QByteArray()));
    }

    // Read from disk on every call, so the result is what was really written and not what the page
    // remembers.
    QJsonObject meta() const { return MetaFile::read(folder(kId)); }
    // The raw bytes, for the tests where the file must not be touched: a rewrite with the same
    // values but another layout would still be noticed.
    QByteArray metaBytes() const { return readFile(folder(kId) + QStringLiteral("/meta.json")); }
    // False means that the page was still working when the wait ran out, so callers assert on it
    // before reading results.
    static bool settle(MeetingDetailViewModel &page)
    {
        return waitUntil([&] { return !page.sharing()->working(); });
    }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }

    HttpTestServer m_server;
    std::shared_ptr<FakeTokenStore> m_tokens;
    bool failing = false;
    std::chrono::milliseconds delay{0};
};

TEST_F(ShareTasksTest, AFirstPublicationIsWrittenToMetaBeforeItsLinkIsCopied)
{
    meeting(kId, {{"meta.json", R"({"title":"Budget"})"}, {"notes.md", kNote}, {"transcript.txt", "Anna: ciao\n"}});
    auto page = open(kId);
    // What "meta.json" held at the moment the page announced the result.
    QJsonObject metaWhenAnnounced;
    // Connected before publish() so that the announcement cannot be missed. Changes that leave the
    // notice without text are skipped, as they announce nothing.
    QObject::connect(page->notice(), &PageNotice::changed, page.get(), [&] {
        if (!page->notice()->text().isEmpty())
            metaWhenAnnounced = meta();
    });

    ASSERT_TRUE(page->sharing()->publish(QString::fromUtf8(kNote)));
    // Still working right after the call: publish() only starts the task, and its true says that
    // it was accepted, not that it succeeded.
    EXPECT_TRUE(page->sharing()->working());
    ASSERT_TRUE(settle(*page));

    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_FALSE(sent(0).contains(u"id"));
    const QJsonObject stored = meta();
    const QString key = stored.value(u"publishedKey").toString();
    // A key of 32 bytes is 256 bits; at six bits a character and without padding that takes 43
    // characters.
    EXPECT_EQ(key.size(), 43);
    // The whole object is compared, so a lost title or an unexpected extra key fails as well as a
    // wrong value.
    EXPECT_EQ(stored,
        (QJsonObject{{QStringLiteral("title"), QStringLiteral("Budget")},
            {QStringLiteral("publishedId"), QStringLiteral("page1")},
            {QStringLiteral("publishedURL"), QString(kPages + u"page1#" + key)},
            {QStringLiteral("publishedKey"), key},
            {QStringLiteral("publishedHash"), MeetingStore::contentHash(QString::fromUtf8(kNote))},
            {QStringLiteral("publishedTranscript"), false}}));
    EXPECT_EQ(opened(0, key).value(u"md").toString(), QString::fromUtf8(kNote));
    EXPECT_FALSE(opened(0, key).contains(u"tmd")); // no choice made: the note alone

    EXPECT_EQ(clipboard(), kPages + u"page1#" + key);
    // Had the notice come before the write, the copy taken in the handler would hold the title and
    // no id.
    EXPECT_EQ(metaWhenAnnounced.value(u"publishedId").toString(), u"page1");
    EXPECT_FALSE(page->notice()->failure());
    EXPECT_TRUE(page->sharing()->shareError().isEmpty());
    EXPECT_TRUE(page->sharing()->published());
    EXPECT_EQ(page->sharing()->publishedURL(), clipboard());
    EXPECT_EQ(page->meeting()->publishedId, u"page1"); // the store was reloaded
}

TEST_F(ShareTasksTest, RepublishingKeepsThePageAndItsKeyAndReplacesTheHash)
{
    meeting(kId, {{"meta.json", publishedMeta()}, {"notes.md", kNote}});
    auto page = open(kId);
    const QString edited = QStringLiteral("# Budget\n- Fornitore scelto\n- Consegna a maggio\n");

    // The text passed to publish() differs from "notes.md" on purpose: the request and the stored
    // hash must both follow the argument, not the file.
    ASSERT_TRUE(page->sharing()->publish(edited));
    ASSERT_TRUE(settle(*page));

    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(sent(0).value(u"id").toString(), u"page7");
    // The proof comes from the key already in "meta.json". A publication that made a new key would
    // fail here, and links handed out earlier would stop opening the page.
    EXPECT_EQ(sent(0).value(u"edit").toString(), proof(kOldKey));
    EXPECT_EQ(opened(0, kOldKey).value(u"md").toString(), edited);
    const QJsonObject stored = meta();
    EXPECT_EQ(stored.value(u"publishedId").toString(), u"page7");
    EXPECT_EQ(stored.value(u"publishedKey").toString(), kOldKey);
    EXPECT_EQ(stored.value(u"publishedURL").toString(), kPages + u"page7#" + kOldKey);
    EXPECT_EQ(stored.value(u"publishedHash").toString(), MeetingStore::contentHash(edited));
    // The page's own copy of the meeting must carry the new hash too; with "old" still in it the
    // edited note would count as stale.
    EXPECT_FALSE(MeetingStore::publishedIsStale(*page->meeting(), edited));
    EXPECT_EQ(clipboard(), kPages + u"page7#" + kOldKey);
}

TEST_F(ShareTasksTest, TheTranscriptGoesWithThePageOnlyWhenChosenAndPresent)
{
    struct Case {
        const char *name;
        // No value means that the user never touched the toggle, which differs from false: with no
        // value the last publication decides, with false the transcript stays out.
        std::optional<bool> choice;
        QByteArray meta;
        Files transcripts;
        // No value means that the "tmd" key must be absent, not that it is empty.
        std::optional<QString> sentTranscript;
    };
    const QList<Case> cases = {
        {"chosen, but no transcript file: published without", true, R"({"title":"Budget"})", {}, std::nullopt},
        {"chosen, a blank transcript counts as none",
            true,
            R"({"title":"Budget"})",
            {{"transcript.txt", " \n\n"}},
            std::nullopt},
        {"chosen: the formatted transcript before the raw one, trimmed",
            true,
            R"({"title":"Budget"})",
            {{"transcript.txt", "grezza"}, {"transcript-formatted.txt", "\n Anna: ciao \n"}},
            QStringLiteral("Anna: ciao")},
        {"not chosen, never published: none",
            std::nullopt,
            R"({"title":"Budget"})",
            {{"transcript.txt", "Anna: ciao"}},
            std::nullopt},
        {"no choice: what the last publication carried",
            std::nullopt,
            publishedMeta(),
            {{"transcript.txt", "Anna: ciao"}},
            QStringLiteral("Anna: ciao")},
        {"turned off after a publication with it",
            false,
            publishedMeta(),
            {{"transcript.txt", "Anna: ciao"}},
            std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder name. Without the removal, "transcript-formatted.txt" from
        // the third case would still be there for the later ones and win over their raw
        // transcript.
        QDir(folder(kId)).removeRecursively();
        Files files{{"meta.json", c.meta}, {"notes.md", kNote}};
        files.append(c.transcripts);
        meeting(kId, files);
        // An invalid QVariant stands for no choice. The setting is keyed by meeting id and earlier
        // cases stored true under the same id, so it has to be written in every case.
        Defaults::shared().set(SettingsKeys::shareTranscript.name(kId), c.choice ? QVariant(*c.choice) : QVariant());
        // The server keeps counting across cases, so the count before publishing is also the index
        // of this case's request: 0 for the first case, 2 for the third.
        const int before = m_server.requestCount();
        auto page = open(kId);

        ASSERT_TRUE(page->sharing()->publish(QString::fromUtf8(kNote)));
        ASSERT_TRUE(settle(*page));

        ASSERT_EQ(m_server.requestCount(), before + 1);
        // The key is read after the publication, since a meeting never published before has none
        // until then.
        const QJsonObject content = opened(before, meta().value(u"publishedKey").toString());
        // Guards the check below: content that failed to decrypt has no "tmd" either and would
        // pass the cases that expect none.
        ASSERT_FALSE(content.isEmpty());
        EXPECT_EQ(content.contains(u"tmd"), c.sentTranscript.has_value());
        if (c.sentTranscript) {
            EXPECT_EQ(content.value(u"tmd").toString(), *c.sentTranscript);
        }
        // Compared as a JSON value, so a missing key does not pass for false.
        EXPECT_EQ(meta().value(u"publishedTranscript"), QJsonValue(c.sentTranscript.has_value()));
    }
}

TEST_F(ShareTasksTest, WithdrawingRemovesThePublishedKeysOnlyWhenTheServiceConfirms)
{
    struct Case {
        const char *name;
        QByteArray meta;
        bool failing;
        int requests;
        QByteArray after; // empty: unchanged
        QString error;
    };
    const QList<Case> cases = {
        {"never published: nothing sent, nothing written", R"({"title":"Budget"})", false, 0, {}, {}},
        {"published and confirmed: only the published keys go",
            publishedMeta(R"("audioHeld":true,)"),
            false,
            1,
            R"({"audioHeld":true,"title":"Budget"})",
            {}},
        {"published, the service fails: every key stays and the error shows",
            publishedMeta(),
            true,
            1,
            {},
            QStringLiteral("Errore dal server: servizio fermo")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder(kId)).removeRecursively();
        meeting(kId, {{"meta.json", c.meta}, {"notes.md", kNote}});
        failing = c.failing;
        const int before = m_server.requestCount();
        auto page = open(kId);
        // Created before unpublish() so that the switch to working is counted too.
        QSignalSpy working(page->sharing(), &PageSharing::workingChanged);

        ASSERT_TRUE(page->sharing()->unpublish());
        ASSERT_TRUE(settle(*page));

        // One change on and one off, also for the meeting never published, where no request is
        // sent.
        EXPECT_EQ(working.count(), 2);
        // The failing case expects a single request as well: the server error is reported and not
        // tried again.
        ASSERT_EQ(m_server.requestCount(), before + c.requests);
        if (c.requests) {
            EXPECT_EQ(sent(before).value(u"action").toString(), u"unpublish");
            EXPECT_EQ(sent(before).value(u"id").toString(), u"page7");
            EXPECT_EQ(sent(before).value(u"edit").toString(), proof(kOldKey));
        }
        // The expected bytes are compact JSON with keys in alphabetical order, which is how Qt
        // writes a QJsonObject.
        EXPECT_EQ(metaBytes(), c.after.isEmpty() ? c.meta : c.after);
        EXPECT_EQ(page->sharing()->shareError(), c.error);
        EXPECT_EQ(page->notice()->failure(), !c.error.isEmpty());
        // A page stays published exactly in the failing case here; the other two end without one,
        // whether it was withdrawn or never existed.
        EXPECT_EQ(page->sharing()->published(), c.failing);
    }
}

TEST_F(ShareTasksTest, AFailedPublicationChangesNothingOnDisk)
{
    meeting(kId, {{"meta.json", publishedMeta()}, {"notes.md", kNote}});
    auto page = open(kId);
    failing = true;

    ASSERT_TRUE(page->sharing()->publish(QStringLiteral("# Nuova versione\n")));
    ASSERT_TRUE(settle(*page));

    EXPECT_EQ(metaBytes(), publishedMeta());
    EXPECT_EQ(page->sharing()->shareError(), u"Errore dal server: servizio fermo");
    EXPECT_EQ(page->notice()->text(), page->sharing()->shareError());
    EXPECT_TRUE(page->notice()->failure());
    EXPECT_EQ(clipboard(), u"prima");

    // The next attempt starts without the old error.
    failing = false;
    ASSERT_TRUE(page->sharing()->publish(QStringLiteral("# Nuova versione\n")));
    // Looked at before settle(), so it is the start of the new attempt that clears the error, not
    // its success.
    EXPECT_TRUE(page->sharing()->shareError().isEmpty());
    ASSERT_TRUE(settle(*page));
    EXPECT_TRUE(page->sharing()->shareError().isEmpty());
}

TEST_F(ShareTasksTest, ARunningPublishIgnoresFurtherPublishesAndWithdrawals)
{
    meeting(kId, {{"meta.json", R"({"title":"Budget"})"}, {"notes.md", kNote}});
    auto page = open(kId);
    // Holds the answer back long enough for the next two calls to find the first publish still
    // running.
    delay = 300ms;

    ASSERT_TRUE(page->sharing()->publish(QString::fromUtf8(kNote)));
    EXPECT_FALSE(page->sharing()->publish(QStringLiteral("# Altro\n")));
    EXPECT_FALSE(page->sharing()->unpublish());
    ASSERT_TRUE(settle(*page));

    EXPECT_EQ(m_server.requestCount(), 1);
    // The hash is that of the first text, so the refused publish was dropped and not queued.
    EXPECT_EQ(meta().value(u"publishedHash").toString(), MeetingStore::contentHash(QString::fromUtf8(kNote)));
}

TEST_F(ShareTasksTest, APublicationMetaCouldNotHoldIsKeptForTheRetryAndTheWithdrawal)
{
    meeting(kId, {{"meta.json", R"({"title":"Budget"})"}, {"notes.md", kNote}});
    auto page = open(kId);
    // Only "meta.json" is refused, so the upload succeeds and the write after it is what fails.
    refuseWrites({QStringLiteral("meta.json")});

    ASSERT_TRUE(page->sharing()->publish(QString::fromUtf8(kNote)));
    ASSERT_TRUE(settle(*page));

    // Online, but not on disk: said so, and no link handed out as if all were well.
    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(metaBytes(), R"({"title":"Budget"})");
    EXPECT_FALSE(page->sharing()->shareError().isEmpty());
    EXPECT_TRUE(page->notice()->failure());
    EXPECT_EQ(clipboard(), u"prima");
    // The file has no published keys at this point, so this state and the link below come from
    // what the page keeps in memory.
    EXPECT_TRUE(page->sharing()->published());
    const QString link = page->sharing()->publishedURL();
    ASSERT_TRUE(link.startsWith(kPages + u"page1#"));
    // The link is the one place where the test can get the key, as it never reached the disk.
    const QString key = link.mid(link.indexOf(u'#') + 1);

    // Once the disk takes writes again, the retry updates the same page under the same key.
    refuseWrites({});
    ASSERT_TRUE(page->sharing()->publish(QString::fromUtf8(kNote)));
    ASSERT_TRUE(settle(*page));
    ASSERT_EQ(m_server.requestCount(), 2);
    EXPECT_EQ(sent(1).value(u"id").toString(), u"page1");
    EXPECT_EQ(sent(1).value(u"edit").toString(), proof(key));
    EXPECT_EQ(meta().value(u"publishedId").toString(), u"page1");
    EXPECT_EQ(meta().value(u"publishedKey").toString(), key);
    EXPECT_TRUE(page->sharing()->shareError().isEmpty());
    // The same link as before the retry, copied only now that the disk holds it.
    EXPECT_EQ(clipboard(), link);
}

TEST_F(ShareTasksTest, APublicationMetaCouldNotHoldCanStillBeWithdrawn)
{
    meeting(kId, {{"meta.json", R"({"title":"Budget"})"}, {"notes.md", kNote}});
    auto page = open(kId);
    refuseWrites({QStringLiteral("meta.json")});
    ASSERT_TRUE(page->sharing()->publish(QString::fromUtf8(kNote)));
    ASSERT_TRUE(settle(*page));
    // Takes everything after the first "#".
    const QString key = page->sharing()->publishedURL().section(u'#', 1);
    // An empty key would still yield a proof, so the length is checked before that proof is used.
    ASSERT_EQ(key.size(), 43);

    ASSERT_TRUE(page->sharing()->unpublish());
    ASSERT_TRUE(settle(*page));

    ASSERT_EQ(m_server.requestCount(), 2);
    EXPECT_EQ(sent(1).value(u"action").toString(), u"unpublish");
    EXPECT_EQ(sent(1).value(u"id").toString(), u"page1");
    EXPECT_EQ(sent(1).value(u"edit").toString(), proof(key));
    EXPECT_TRUE(page->sharing()->shareError().isEmpty());
    EXPECT_FALSE(page->sharing()->published());
    // Writes are still refused here, yet the withdrawal ends without an error: the file never held
    // the published keys, so nothing has to be removed from it.
    EXPECT_EQ(metaBytes(), R"({"title":"Budget"})");
}

TEST_F(ShareTasksTest, AWithdrawalMetaCannotRecordIsReportedAsAFailure)
{
    meeting(kId, {{"meta.json", publishedMeta()}, {"notes.md", kNote}});
    auto page = open(kId);
    refuseWrites({QStringLiteral("meta.json")});

    ASSERT_TRUE(page->sharing()->unpublish());
    ASSERT_TRUE(settle(*page));

    // The service was asked and confirmed, so the error below comes from the write alone. Unlike
    // the test above, the keys are on disk and cannot be taken out.
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(metaBytes(), publishedMeta());
    EXPECT_FALSE(page->sharing()->shareError().isEmpty());
    EXPECT_TRUE(page->notice()->failure());
}

// The web copy reads the meeting from the page's context: a page turned to another meeting
// shows and publishes that one.
TEST_F(ShareTasksTest, ThePageTurnedToAnotherMeetingSharesThatOne)
{
    const QString other = QStringLiteral("2026-03-03_09-00-00");
    meeting(kId, {{"meta.json", publishedMeta()}, {"notes.md", kNote}});
    meeting(other, {{"meta.json", R"({"title":"Altro"})"}, {"notes.md", kNote}});
    auto page = open(kId);
    // The same sharing object serves the page before and after the switch, so the pointer stays in
    // use.
    PageSharing *sharing = page->sharing();
    ASSERT_TRUE(sharing->published());

    QSignalSpy publication(sharing, &PageSharing::publicationChanged);
    page->setMeetingID(other);
    page->appear();
    // At least one signal: the switch has to tell the view, but how many times it does so is left
    // open.
    EXPECT_GE(publication.size(), 1);
    EXPECT_FALSE(sharing->published());
    EXPECT_EQ(sharing->publishedURL(), QString());

    ASSERT_TRUE(sharing->publish(QString::fromUtf8(kNote)));
    ASSERT_TRUE(settle(*page));
    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_FALSE(sent(0).contains(u"id")); // a new page, not an update of the first meeting's
    EXPECT_EQ(MetaFile::read(folder(other)).value(u"publishedId").toString(), u"page1");
    // metaBytes() reads the first meeting's folder, which the publication of the second must leave
    // alone.
    EXPECT_EQ(metaBytes(), publishedMeta());
}

// ---- The web-link popover

TEST_F(ShareTasksTest, ThePopoverOpensOnTheMeetingsChoiceAndItsToggleOnlyKeepsTheChoice)
{
    meeting(kId, {{"meta.json", publishedMeta()}, {"notes.md", kNote}, {"transcript.txt", "Anna parla."}});
    auto page = open(kId);
    EXPECT_TRUE(page->sharing()->offersShareTranscript());
    // "publishedTranscript" is in the file, so what the page carries is known.
    EXPECT_FALSE(page->sharing()->shareTranscriptUnknown());
    page->sharing()->setShowShare(true);
    EXPECT_TRUE(page->sharing()->shareIncludeTranscript()); // from "publishedTranscript"

    const QByteArray before = metaBytes();
    // The toggle writes a local setting and nothing else: no request goes out and "meta.json"
    // keeps its true until the next publication.
    page->sharing()->setShareIncludeTranscript(false);
    EXPECT_EQ(Defaults::shared().boolean(SettingsKeys::shareTranscript.name(kId)), false);
    EXPECT_EQ(m_server.requestCount(), 0);
    EXPECT_EQ(metaBytes(), before);

    // Closed and opened again: the kept choice wins over the published page's.
    page->sharing()->setShowShare(false);
    page->sharing()->setShowShare(true);
    EXPECT_FALSE(page->sharing()->shareIncludeTranscript());
}

TEST_F(ShareTasksTest, APageOfAnEarlierVersionIsNotKnownToCarryTheTranscriptUntilTheNextUpdate)
{
    QByteArray old = publishedMeta();
    // The trailing comma goes with the key, otherwise the rest would no longer parse as JSON.
    old.replace(R"("publishedTranscript":true,)", "");
    meeting(kId, {{"meta.json", old}, {"notes.md", kNote}, {"transcript.txt", "Anna parla."}});
    auto page = open(kId);
    EXPECT_TRUE(page->sharing()->shareTranscriptUnknown());
    ASSERT_TRUE(page->sharing()->publish(QString::fromUtf8(kNote)));
    ASSERT_TRUE(settle(*page));
    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(sent(0).value(u"id").toString(), u"page7");
    // The default of true makes a missing key fail: the publication must have written false,
    // because no choice was made and the earlier page recorded none.
    EXPECT_EQ(meta().value(u"publishedTranscript").toBool(true), false);
    EXPECT_FALSE(page->sharing()->shareTranscriptUnknown());

    // Without any transcript there is no group to show.
    QDir(folder(kId)).remove(QStringLiteral("transcript.txt"));
    // The page sees the folder through the store, so the deleted file counts only after a reload.
    store.reload();
    EXPECT_FALSE(page->sharing()->offersShareTranscript());
}

TEST_F(ShareTasksTest, CancellingTheAlertSendsNothingAndAFailedWithdrawalKeepsTheLink)
{
    meeting(kId, {{"meta.json", publishedMeta()}, {"notes.md", kNote}});
    auto page = open(kId);
    page->sharing()->setConfirmDisableShare(true);
    page->sharing()->setConfirmDisableShare(false); // "Annulla"
    EXPECT_EQ(m_server.requestCount(), 0);
    EXPECT_TRUE(page->sharing()->published());

    failing = true;
    page->sharing()->setConfirmDisableShare(true);
    page->sharing()->confirmUnpublish();
    // The alert closes as soon as the withdrawal is confirmed by the user, before the service has
    // answered.
    EXPECT_FALSE(page->sharing()->confirmDisableShare());
    ASSERT_TRUE(settle(*page));
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_TRUE(page->sharing()->published());
    EXPECT_EQ(page->sharing()->publishedURL(), kPages + u"page7#"_qs + kOldKey);
    EXPECT_EQ(page->sharing()->shareError(), u"Errore dal server: servizio fermo"_qs);
}

namespace {

// A build without a share service of its own: the popover says so before anything is pressed
// and names the section where a server is set; a publish tried all the same says the same.
TEST_F(ShareTasksTest, WithoutAServerThePopoverNamesTheSectionThatSetsOne)
{
    meeting(kId, {{"notes.md", kNote}});
    auto page = open(kId);
    EXPECT_TRUE(page->sharing()->shareConfigured());

    // m_tokens is the same object that ShareConfig holds, so the open page finds the token gone
    // without being opened again.
    m_tokens->token.reset();
    EXPECT_FALSE(page->sharing()->shareConfigured());
    // The call is accepted even without a server; the refusal arrives as the task's error, and no
    // request is sent.
    ASSERT_TRUE(page->sharing()->publish(QStringLiteral("# Nota\n")));
    ASSERT_TRUE(settle(*page));
    EXPECT_EQ(page->sharing()->shareError(),
        u"Condivisione non configurata: indica il tuo server e il suo token in Impostazioni ▸ Condivisione.");
    EXPECT_EQ(m_server.requestCount(), 0);
}

} // namespace
