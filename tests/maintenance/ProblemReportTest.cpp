/*
 * Checks the way of a problem report and of the feedback question from their texts to the mail
 * client, the clipboard or a file. Diagnostics turns a set of source functions into twenty lines;
 * ReportProblemModel puts the user's description above them; MailtoLink packs the whole into a
 * link, if the support address takes mail and the link is short enough. The tests replace the
 * sources, the address, the file panel and the desktop's link handlers, all of which outlast one
 * test and are put back at its end. The sheet tests then run the same path through the QML views.
 */
#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "Core/recorder/FeedbackPrompt.h"
#include "Core/recorder/RecorderModel.h"
#include "maintenance/Diagnostics.h"
#include "maintenance/HowsItGoingModel.h"
#include "maintenance/MailtoLink.h"
#include "maintenance/ReportProblemModel.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/settings/InfoSectionModel.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/theme/FilePanel.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFuture>
#include <QGuiApplication>
#include <QProcess>
#include <QPromise>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTranslator>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

// Static QML modules have to be imported here to be found; the settings are needed because one
// test opens the report over them.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_MaintenancePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_SettingsPlugin)

using AIProviders::AIProvider;

// Takes the links the application hands to the desktop.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    // Links in the order they were opened; tests clear it between rounds.
    QList<QUrl> opened;

public Q_SLOTS:
    // The desktop services call this by its name, given as text, so it must stay a slot that takes
    // a single URL.
    void open(const QUrl &url) { opened.append(url); }
};

namespace {

// A notification state that is there without waiting, in the coroutine form the sources ask for.
QCoro::Task<PermissionState> answered(PermissionState state)
{
    co_return state;
}

// Known values for every line of the report. Tests copy the set and replace single functions, so
// an unexpected line points to what was replaced.
Diagnostics::Sources fixed(AIProvider provider = AIProvider::norvane, bool key = false)
{
    Diagnostics::Sources sources;
    sources.version = [] { return u"1.4.0"_qs; };
    sources.build = [] { return u"217"_qs; };
    sources.system = [] { return u"Debian GNU/Linux 12 (bookworm)"_qs; };
    sources.computer = [] { return u"ThinkPad X1 Carbon"_qs; };
    sources.provider = [provider] { return provider; };
    // The provider is captured by value because the function is called after this one has
    // returned. The hosted service names no model.
    sources.model = [provider] { return provider == AIProvider::norvane ? QString() : u"gpt-4.1"_qs; };
    // The same answer for any provider asked about.
    sources.hasKey = [key](AIProvider) { return key; };
    sources.microphone = [] { return PermissionState::granted; };
    sources.systemAudio = [] { return PermissionState::unavailable; };
    sources.calendars = [] { return PermissionState::denied; };
    sources.notifications = [] { return answered(PermissionState::granted); };
    // The folder lies under the home given below, so the report can shorten it to a path that
    // starts with a tilde.
    sources.storagePath = [] { return u"/home/anna/Norvane/Registrazioni"_qs; };
    sources.home = [] { return u"/home/anna"_qs; };
    sources.cloudService = [] { return QString(); };
    sources.meetings = [] { return qsizetype(12); };
    sources.autoRecord = [] { return true; };
    sources.lastTranscription = [] { return std::optional<QString>(); };
    return sources;
}

// Runs the event loop until the report is complete, so tests can compare it as a plain text.
QString reportText(const QString &status, Diagnostics::Sources sources)
{
    return QCoro::waitFor(Diagnostics::report(status, std::move(sources)));
}

// The decoded query of a mailto link, item by item in order.
QList<std::pair<QString, QString>> items(const QUrl &link)
{
    QList<std::pair<QString, QString>> out;
    // The link is split while still encoded. Decoded first, an ampersand inside the text would
    // look like the start of another item.
    const QByteArray encoded = link.toEncoded();
    const qsizetype start = encoded.indexOf('?');
    if (start < 0)
        return out;
    for (const QByteArray &part : encoded.mid(start + 1).split('&')) {
        const qsizetype equals = part.indexOf('=');
        // Percent decoding leaves a plus sign as it is, so a space that was written as a plus
        // would come out wrong and fail the comparison.
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(part.left(equals))),
            QString::fromUtf8(QByteArray::fromPercentEncoding(part.mid(equals + 1)))});
    }
    return out;
}

// Puts back the sources and the support address, which are shared by the whole process, after each
// test.
class ProblemReportTest : public NorvaneTest
{
protected:
    void TearDown() override
    {
        ReportProblemModel::setSources(fixed());
        MailtoLink::setSupportAddressForTests(std::nullopt);
        NorvaneTest::TearDown();
    }
};

} // namespace

TEST_F(ProblemReportTest, TheReportIsItsTwentyLinesInEitherLanguage)
{
    // The texts are compared whole, spaces included. An empty model name leaves two spaces before
    // the dot, and an empty status leaves the space after its colon.
    const QString italian = u"— Rapporto diagnostico Norvane —\n"
                            "Versione: 1.4.0 (build 217)\n"
                            "Linux: Debian GNU/Linux 12 (bookworm)\n"
                            "Computer: ThinkPad X1 Carbon\n"
                            "\n"
                            "AI: Norvane AI (incluso) · modello  · chiave: incluso\n"
                            "\n"
                            "Permessi:\n"
                            "  • Microfono: Disponibile\n"
                            "  • Audio di sistema: Non disponibile\n"
                            "  • Calendario: Negato/limitato\n"
                            "  • Notifiche: Concesso\n"
                            "\n"
                            "Archivio: ~/Norvane/Registrazioni\n"
                            "  • In una cartella sincronizzata: no\n"
                            "  • Registrazioni salvate: 12\n"
                            "\n"
                            "Registrazione automatica: attiva\n"
                            "Ultima trascrizione: nessuna in questa sessione\n"
                            "Ultimo stato: "_qs;
    EXPECT_EQ(reportText(QString(), fixed()), italian);

    // A provider of one's own without a key; a root outside the home; a transcription and status.
    Diagnostics::Sources other = fixed(AIProvider::openai, false);
    // A path outside the home cannot be shortened and is shown in full.
    other.storagePath = [] { return u"/srv/note/anna"_qs; };
    other.cloudService = [] { return u"Dropbox"_qs; };
    other.autoRecord = [] { return false; };
    other.lastTranscription = [] { return std::optional(u"motore di sistema, 41 s"_qs); };
    const QStringList lines = reportText(u"Pronto"_qs, other).split(u'\n');
    // Places count from zero and include the blank lines: 5 is the AI line, 13 the folder and 19
    // the status.
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines[5], u"AI: OpenAI · modello gpt-4.1 · chiave: no"_qs);
    EXPECT_EQ(lines[13], u"Archivio: /srv/note/anna"_qs);
    EXPECT_EQ(lines[14], u"  • In una cartella sincronizzata: sì (Dropbox)"_qs);
    EXPECT_EQ(lines[17], u"Registrazione automatica: disattiva"_qs);
    EXPECT_EQ(lines[18], u"Ultima trascrizione: motore di sistema, 41 s"_qs);
    EXPECT_EQ(lines[19], u"Ultimo stato: Pronto"_qs);
    // The model's name is printed as the source gives it; the fixed sources give this one to every
    // provider but the hosted one.
    EXPECT_EQ(reportText({}, fixed(AIProvider::anthropic, true)).split(u'\n')[5],
        u"AI: Claude (Anthropic) · modello gpt-4.1 · chiave: sì"_qs);

    QTranslator english;
    ASSERT_TRUE(english.load(u":/i18n/norvane_en.qm"_qs));
    QCoreApplication::installTranslator(&english);
    const QStringList translated = reportText(QString(), fixed()).split(u'\n');
    // The translator comes off before the first fatal assertion, so a failure cannot leave English
    // on for the tests that follow.
    QCoreApplication::removeTranslator(&english);
    ASSERT_EQ(translated.size(), 20);
    EXPECT_EQ(translated[0], u"— Norvane diagnostic report —"_qs);
    EXPECT_EQ(translated[2], u"Linux: Debian GNU/Linux 12 (bookworm)"_qs);
    EXPECT_EQ(translated[5], u"AI: Norvane AI (included) · model  · key: included"_qs);
    EXPECT_EQ(translated[9], u"  • System audio: Not available"_qs);
    EXPECT_EQ(translated[14], u"  • In a synced folder: no"_qs);
    EXPECT_EQ(translated[18], u"Last transcription: none this session"_qs);
    EXPECT_EQ(translated[19], u"Last status: "_qs);
}

TEST_F(ProblemReportTest, TheComputerModelComesFromTheFirmwareOrReadsComputer)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(QByteArrayLiteral("20XW0055GE\n"));
    // The model is read by opening the file again under its name, so the bytes must have left this
    // object's buffer.
    file.flush();
    // The line break at the end of the firmware's file is not part of the name.
    EXPECT_EQ(Diagnostics::computerModel(file.fileName()), u"20XW0055GE"_qs);
    EXPECT_EQ(Diagnostics::computerModel(u"/nonexistent/product_name"_qs), u"Computer"_qs);
    // An empty file is treated like a missing one.
    QTemporaryFile empty;
    ASSERT_TRUE(empty.open());
    EXPECT_EQ(Diagnostics::computerModel(empty.fileName()), u"Computer"_qs);
}

TEST_F(ProblemReportTest, TheMailLinkCarriesAnyTextWhole)
{
    // The first line holds the characters that have a meaning in a link, then letters outside
    // ASCII and both kinds of line break; each must come back as it was.
    QString report = u"a & b = c # d + e % f ? g\nàèìòù € 日本\r\nfine"_qs;
    while (report.size() < 20 * 1024)
        report += u"  • riga del rapporto: 100% & più\n"_qs;
    // An empty body must still give its own item, so the query has two in both rounds.
    for (const QString &body : {report, QString()}) {
        const QUrl link = MailtoLink::make(u"supporto@norvane.invalid"_qs, u"Norvane · Segnalazione problema"_qs, body);
        ASSERT_TRUE(link.isValid());
        EXPECT_EQ(link.scheme(), u"mailto"_qs);
        EXPECT_EQ(link.path(), u"supporto@norvane.invalid"_qs);
        const auto query = items(link);
        ASSERT_EQ(query.size(), 2);
        EXPECT_EQ(query[0], std::pair(u"subject"_qs, u"Norvane · Segnalazione problema"_qs));
        EXPECT_EQ(query[1].first, u"body"_qs);
        EXPECT_EQ(query[1].second, body);
        // The encoded link splits only where it means to.
        EXPECT_EQ(link.toEncoded().count('&'), 1);
        // A raw hash sign would end the query and cut the text; the one in the report has to be
        // encoded.
        EXPECT_EQ(link.toEncoded().count('#'), 0);
    }
}

// Only an address with a name and a host outside the reserved ".invalid" names takes mail: the
// build's own placeholder, and anything malformed, offer no mail at all.
TEST_F(ProblemReportTest, OnlyAnAddressOnARealHostTakesMail)
{
    // The refusals cover the reserved ending in either case and alone as a host, a missing name or
    // host, two at signs, a host without a dot, and a dot at either end of the host.
    const struct {
        const char *address;
        bool takes;
    } rows[] = {
        {"supporto@example.org", true},
        {"help@mail.norvane.eu", true},
        {"supporto@norvane.invalid", false},
        {"SUPPORTO@NORVANE.INVALID", false},
        {"a@invalid", false},
        {"", false},
        {"supporto", false},
        {"@example.org", false},
        {"a@b@example.org", false},
        {"a@localhost", false},
        {"a@.example.org", false},
        {"a@example.org.", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(MailtoLink::takesMail(QString::fromUtf8(row.address)), row.takes) << row.address;
    // Without an override the address is the one built in, which here must not take mail.
    EXPECT_FALSE(MailtoLink::hasSupportAddress())
        << "this build's address: " << qPrintable(MailtoLink::supportAddress());
    MailtoLink::setSupportAddressForTests(u"supporto@example.org"_qs);
    EXPECT_TRUE(MailtoLink::hasSupportAddress());
    EXPECT_TRUE(InfoSectionModel::reportText(MailtoLink::supportAddress()).contains(u"Invia una segnalazione"_qs));
    // No value brings the built-in address back, and the text changes with it.
    MailtoLink::setSupportAddressForTests(std::nullopt);
    EXPECT_TRUE(InfoSectionModel::reportText(MailtoLink::supportAddress()).contains(u"non ha un indirizzo"_qs));
}

TEST_F(ProblemReportTest, TheFullTextHoldsTheDescriptionAboveTheReport)
{
    ReportProblemModel::setSources(fixed());
    struct Case {
        QString desc;
        QString shown;
    };
    // Blank space is cut at both ends and kept inside: the blank line between two sentences stays.
    // A description of blanks alone counts as none.
    const QList<Case> cases{
        {u"  \n\t \n"_qs, u"(nessuna descrizione)"_qs},
        {u"\n\nNon registra.\n\nSolo il microfono.\n\n"_qs, u"Non registra.\n\nSolo il microfono."_qs},
        {u"Una riga"_qs, u"Una riga"_qs},
    };
    for (const Case &c : cases) {
        // A new model for each case, since the placeholder shows only until the first report has
        // arrived.
        ReportProblemModel model;
        model.setDesc(c.desc);
        // Before the report is ready, its placeholder stands in.
        EXPECT_EQ(model.full(), u"Descrizione:\n"_qs + c.shown + u"\n\nRaccolgo le informazioni…"_qs);
        model.appeared();
        // The report is put together asynchronously after the sheet appears, so the test waits for
        // the placeholder to go.
        ASSERT_TRUE(waitUntil([&] { return model.diagnostics() != u"Raccolgo le informazioni…"_qs; }));
        EXPECT_EQ(model.full(), u"Descrizione:\n"_qs + c.shown + u"\n\n"_qs + reportText(QString(), fixed()));
    }

    // A report that arrives after the sheet closed is dropped with it.
    Diagnostics::Sources slow = fixed();
    // The test holds this promise and so decides when the notification state arrives, and with it
    // the report.
    auto gate = std::make_shared<QPromise<PermissionState>>();
    slow.notifications = [gate]() -> QCoro::Task<PermissionState> { co_return co_await gate->future(); };
    gate->start();
    ReportProblemModel::setSources(slow);
    auto model = std::make_unique<ReportProblemModel>();
    model->appeared();
    // The model goes while its report still waits for that state.
    model.reset();
    gate->addResult(PermissionState::granted);
    gate->finish();
    // Lets whatever was waiting run on now, so that a use of the deleted model would show in this
    // test and not in a later one.
    QCoreApplication::processEvents();
}

TEST_F(ProblemReportTest, TheFeedbackQuestionIsAnsweredOrDeclinedOnce)
{
    LinkCatcher catcher;
    QList<QUrl> &opened = catcher.opened;
    // From here on, mail links reach the catcher and not the desktop's mail program.
    QDesktopServices::setUrlHandler(u"mailto"_qs, &catcher, "open");

    for (const bool sending : {false, true}) {
        Defaults::shared().remove(SettingsKeys::howsItGoingAsked.name());
        // Two notes are already counted, so the one below is the third, and the third makes the
        // question due.
        Defaults::shared().set(SettingsKeys::notesGeneratedIDs.name(), QStringList{u"a"_qs, u"b"_qs});
        opened.clear();
        EXPECT_TRUE(FeedbackPrompt::noteGenerated(u"c"_qs));

        HowsItGoingModel model;
        int closes = 0;
        QObject::connect(&model, &HowsItGoingModel::closeRequested, [&] { ++closes; });
        model.setAnswer(u"\n  Utile & veloce = bene\n\n"_qs);
        if (sending)
            model.send();
        else
            model.decline();
        EXPECT_EQ(closes, 1);
        // Declining settles the question just as sending does.
        EXPECT_EQ(SettingsKeys::flag(SettingsKeys::howsItGoingAsked), true);
        EXPECT_EQ(Defaults::shared().stringArray(SettingsKeys::notesGeneratedIDs.name()).value_or(QStringList()),
            (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
        if (sending) {
            ASSERT_EQ(opened.size(), 1);
            // The answer goes out without the blank space around it, and its ampersand and equals
            // sign arrive as text.
            EXPECT_EQ(items(opened[0]),
                (QList<std::pair<QString, QString>>{{u"subject"_qs, u"Norvane · Come sta andando"_qs},
                    {u"body"_qs, u"Utile & veloce = bene"_qs}}));
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
        // Nothing is counted or asked from now on.
        EXPECT_FALSE(FeedbackPrompt::noteGenerated(u"d"_qs));
        // The fourth note is not added: the list keeps its three.
        EXPECT_EQ(Defaults::shared().stringArray(SettingsKeys::notesGeneratedIDs.name())->size(), 3);
    }
    // The catcher is local to this test, so the handler is withdrawn while it still exists.
    QDesktopServices::unsetUrlHandler(u"mailto"_qs);
}

TEST_F(ProblemReportTest, TheInformationLinksFollowTheInterfaceLanguage)
{
    struct Case {
        const char *appLanguage;
        QStringList systemLanguages;
        QString home, guide, changelog;
    };
    const QString base = u"https://norvane.invalid"_qs;
    // The app's own language wins over the system's. When it follows the system, the first system
    // language decides: en-GB gives the English pages, while German first gives the Italian ones,
    // though English comes second.
    const QList<Case> cases{
        {"system", {u"en-GB"_qs, u"it"_qs}, u"/en/"_qs, u"/en/guide"_qs, u"/en/changelog"_qs},
        {"system", {u"de"_qs, u"en"_qs}, QString(), u"/guida"_qs, u"/changelog"_qs},
        {"it", {u"en"_qs}, QString(), u"/guida"_qs, u"/changelog"_qs},
        {"en", {u"it"_qs}, u"/en/"_qs, u"/en/guide"_qs, u"/en/changelog"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.appLanguage);
        Defaults::shared().set(SettingsKeys::appLanguage.name(), QString::fromLatin1(c.appLanguage));
        Defaults::shared().set(SettingsKeys::appleLanguages.name(), c.systemLanguages);
        EXPECT_EQ(InfoSectionModel::link(InfoSectionModel::Page::home), QUrl(base + c.home));
        EXPECT_EQ(InfoSectionModel::link(InfoSectionModel::Page::guide), QUrl(base + c.guide));
        EXPECT_EQ(InfoSectionModel::link(InfoSectionModel::Page::changelog), QUrl(base + c.changelog));
    }
    // Language and site can be given directly, without the stored settings.
    EXPECT_EQ(InfoSectionModel::link(InfoSectionModel::Page::guide, u"en"_qs, u"https://example.org"_qs),
        QUrl(u"https://example.org/en/guide"_qs));
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    // An empty version reads as 0, so the line never ends after the name.
    EXPECT_EQ(InfoSectionModel::versionLine(), u"Norvane 0"_qs);
    QCoreApplication::setApplicationVersion(version);
}

namespace {

// Shows the sheets with the fixed sources and catches their mail and web links. What the tests
// install process-wide is taken back in the tear-down.
class SheetsQmlTest : public QmlTest<>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        ReportProblemModel::setSources(fixed());
        QDesktopServices::setUrlHandler(u"mailto"_qs, &mail, "open");
        QDesktopServices::setUrlHandler(u"https"_qs, &web, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(u"mailto"_qs);
        QDesktopServices::unsetUrlHandler(u"https"_qs);
        // The handler counts in a variable local to its test, which is gone by now; the same holds
        // for the file panel's answer below.
        InfoSectionModel::setUpdateCheckHandler({});
        MailtoLink::setSupportAddressForTests(std::nullopt);
        FilePanel::setAnswerForTests({});
        QmlTest::TearDown();
    }
    // Searches from the window's content item and not from the loaded file's root, and gives null
    // when there is no such item.
    QQuickItem *anywhere(const char *name) const { return itemNamed(m_view->contentItem(), QString::fromLatin1(name)); }
    void clickOn(const char *name)
    {
        // The settings window makes its page from the turn after its first frame.
        QQuickItem *target = nullptr;
        // An item may exist before it is shown or has a size, and a click at its centre would then
        // miss. The wait looks it up afresh each time.
        ASSERT_TRUE(waitUntil([&] {
            target = anywhere(name);
            return target && target->isVisible() && target->width() > 0;
        })) << name;
        click(m_view.get(), centre(target));
        settle();
    }

    // Mail and web links are kept apart, so a test can say that one kind was not opened.
    LinkCatcher mail;
    LinkCatcher web;
};

} // namespace

TEST_F(SheetsQmlTest, TheProblemReportCopiesSendsAndClosesWithoutSending)
{
    // A build with a support address that takes mail.
    MailtoLink::setSupportAddressForTests(u"supporto@example.org"_qs);
    QQuickItem *root = showFile(u"Norvane/Maintenance/ReportProblemView.qml"_qs,
        QSize(520, 560),
        {},
        QQuickView::SizeViewToRootObject,
        true);
    ASSERT_TRUE(root);
    QSignalSpy closes(root, SIGNAL(closeRequested()));
    EXPECT_TRUE(anywhere("reportPlaceholder")->isVisible());
    // The diagnostics arrive after the sheet is shown; the report's title marks them as complete.
    ASSERT_TRUE(waitUntil(
        [&] { return anywhere("diagnosticsText")->property("text").toString().startsWith(u"— Rapporto"_qs); }));

    // Return in the description breaks the line; it sends nothing.
    clickOn("reportDescription");
    type(m_view.get(), u"Audio"_qs);
    press(m_view.get(), Qt::Key_Return);
    type(m_view.get(), u"muto"_qs);
    settle();
    EXPECT_FALSE(anywhere("reportPlaceholder")->isVisible());
    EXPECT_TRUE(mail.opened.isEmpty());
    EXPECT_EQ(anywhere("reportDescription")->property("text").toString(), u"Audio\nmuto"_qs);

    // The item already holds its text while folded away, so the wait above works without opening
    // it.
    EXPECT_FALSE(anywhere("diagnosticsText")->isVisible());
    clickOn("diagnosticsDisclosure");
    EXPECT_TRUE(anywhere("diagnosticsText")->isVisible());

    clickOn("copyReportButton");
    const QString full = u"Descrizione:\nAudio\nmuto\n\n"_qs + reportText(QString(), fixed());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), full);
    EXPECT_EQ(anywhere("copyReportButton")->property("text").toString(), u"Copiato!"_qs);

    clickOn("closeReportButton");
    // Closing only asks for it: nothing here takes the sheet down, so the same one can go on to
    // send below, and the spy then counts two.
    EXPECT_EQ(closes.size(), 1);
    EXPECT_TRUE(mail.opened.isEmpty());

    clickOn("sendReportButton");
    EXPECT_EQ(closes.size(), 2);
    ASSERT_EQ(mail.opened.size(), 1);
    // The second item is the body; if it were missing, this would read as empty and fail without
    // crashing.
    EXPECT_EQ(items(mail.opened[0]).value(1).second, full);
}

// A description so long that its mail link would pass the system's limit for one argument: the
// mail client is not asked, the sheet stays with the text, the whole report is on the clipboard
// and the sheet says so. A link under the limit is one the system passes.
TEST_F(SheetsQmlTest, AReportTooLongForTheMailClientStaysAndIsCopied)
{
    MailtoLink::setSupportAddressForTests(u"supporto@example.org"_qs);
    QQuickItem *root = showFile(u"Norvane/Maintenance/ReportProblemView.qml"_qs,
        QSize(520, 640),
        {},
        QQuickView::SizeViewToRootObject,
        true);
    ASSERT_TRUE(root);
    QSignalSpy closes(root, SIGNAL(closeRequested()));
    ASSERT_TRUE(waitUntil(
        [&] { return anywhere("diagnosticsText")->property("text").toString().startsWith(u"— Rapporto"_qs); }));
    // 46,000 characters, a 139 KB link.
    QString description;
    // An accented letter is two bytes in UTF-8 and so six characters in the link, and a space is
    // three; that is how the link grows to three times the text.
    while (description.size() < 46000)
        description += u"È già là, è così: né più né giù. "_qs;
    // The phrase has 33 characters, so the loop stops at 1394 × 33 = 46002 and the last two go.
    description.truncate(46000);
    anywhere("reportDescription")->setProperty("text", description);
    settle();
    EXPECT_FALSE(anywhere("reportNotice")->isVisible());
    clickOn("sendReportButton");
    // Refused, the sheet does not ask to be closed, and the text stays where the user wrote it.
    EXPECT_EQ(closes.size(), 0);
    EXPECT_TRUE(mail.opened.isEmpty());
    EXPECT_EQ(anywhere("reportDescription")->property("text").toString(), description);
    // The report holds the description without blank space at its ends, while the editor keeps it
    // as typed.
    const QString full = u"Descrizione:\n"_qs + description.trimmed() + u"\n\n"_qs + reportText(QString(), fixed());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), full);
    EXPECT_TRUE(anywhere("reportNotice")->isVisible());
    EXPECT_TRUE(anywhere("reportNotice")->property("text").toString().startsWith(u"Il messaggio è troppo lungo"_qs));
    EXPECT_TRUE(anywhere("reportNotice")->property("text").toString().contains(MailtoLink::supportAddress()));

    // Shortened, it goes to the mail client and the sheet closes.
    anywhere("reportDescription")->setProperty("text", description.left(3000));
    settle();
    clickOn("sendReportButton");
    EXPECT_EQ(closes.size(), 1);
    // The refused attempt left no link behind, so this is the first.
    ASSERT_EQ(mail.opened.size(), 1);

    // The limit is the system's: a child process takes an argument as long as the longest link
    // sent, and refuses one as long as the refused link.
    const auto linkFor = [](const QString &text) {
        return MailtoLink::make(MailtoLink::supportAddress(), u"Norvane · Segnalazione problema"_qs, text).toEncoded();
    };
    const QByteArray refused = linkFor(full);
    EXPECT_FALSE(MailtoLink::fitsOneArgument(QUrl::fromEncoded(refused)));
    QString shorter = full;
    // Takes off 100 characters at a time until the link fits, which ends within one such step of
    // the limit.
    while (!MailtoLink::fitsOneArgument(QUrl::fromEncoded(linkFor(shorter))))
        shorter.chop(100);
    const QByteArray longest = linkFor(shorter);
    // Guards against a limit set far too low: the longest accepted link must still be close to
    // what the system takes.
    EXPECT_GT(longest.size(), 120000);
    // Tells whether the system starts a program with this argument. An argument that is too long
    // makes the start itself fail, which is why the program need do nothing.
    const auto starts = [](const QByteArray &argument) {
        QProcess child;
        // An encoded link is plain ASCII, so this conversion keeps its length.
        child.start(u"true"_qs, {QString::fromLatin1(argument)});
        const bool started = child.waitForStarted();
        child.waitForFinished();
        return started;
    };
    // Linux commonly takes up to 128 KiB, that is 131072 bytes, for one argument; the refused link
    // of some 139,000 is above that.
    EXPECT_TRUE(starts(longest));
    EXPECT_FALSE(starts(refused));
}

// This build's address is on ".invalid": the sheet offers no mail client to nowhere. It says to
// copy or save the report; the save writes the whole text, a folder that is not there is told
// apart, and Return copies.
TEST_F(SheetsQmlTest, WithoutASupportAddressTheReportIsCopiedOrSavedNeverMailed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString target = dir.filePath(u"rapporto.txt"_qs);
    QString proposed;
    // Stands in for the file dialog. The target is captured by reference, so the test can change
    // the answer for the second save.
    FilePanel::setAnswerForTests([&](const FilePanel &panel) {
        proposed = panel.fileName();
        return std::optional<QString>(target);
    });
    QQuickItem *root = showFile(u"Norvane/Maintenance/ReportProblemView.qml"_qs,
        QSize(520, 560),
        {},
        QQuickView::SizeViewToRootObject,
        true);
    ASSERT_TRUE(root);
    QSignalSpy closes(root, SIGNAL(closeRequested()));
    ASSERT_TRUE(waitUntil(
        [&] { return anywhere("diagnosticsText")->property("text").toString().startsWith(u"— Rapporto"_qs); }));
    QQuickItem *send = anywhere("sendReportButton");
    // The button may be hidden or not made at all; both count.
    EXPECT_TRUE(!send || !send->isVisible());
    EXPECT_TRUE(anywhere("reportIntro")->property("text").toString().contains(u"copialo o salvalo"_qs));

    clickOn("reportDescription");
    type(m_view.get(), u"Audio muto"_qs);
    const QString full = u"Descrizione:\nAudio muto\n\n"_qs + reportText(QString(), fixed());
    clickOn("saveReportButton");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target); }));
    // The name the dialog was offered, not the one it answered with.
    EXPECT_EQ(proposed, u"Norvane-rapporto.txt"_qs);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), full);
    // The notice is awaited by itself, as it may come later than the file.
    ASSERT_TRUE(waitUntil([&] { return anywhere("reportNotice")->isVisible(); }));
    EXPECT_TRUE(anywhere("reportNotice")->property("text").toString().startsWith(u"Rapporto salvato in"_qs));
    EXPECT_TRUE(anywhere("reportNotice")->property("text").toString().contains(u"rapporto.txt"_qs));

    // A folder that went away meanwhile: said so, with what to do; nothing written.
    target = dir.filePath(u"sparita/rapporto.txt"_qs);
    clickOn("saveReportButton");
    // The notice of the first save is still visible, so the wait is for its new text and not for
    // it to appear.
    ASSERT_TRUE(
        waitUntil([&] { return anywhere("reportNotice")->property("text").toString().startsWith(u"La cartella"_qs); }));
    EXPECT_TRUE(anywhere("reportNotice")->property("text").toString().contains(u"non esiste"_qs));
    // The missing folder is not made just to hold the report.
    EXPECT_FALSE(QFile::exists(target));

    // Return outside the editor copies the report; no mail client is asked, the sheet stays.
    QGuiApplication::clipboard()->clear();
    // In the editor Return would break the line, so the focus moves to another control first.
    anywhere("diagnosticsDisclosure")->forceActiveFocus();
    press(m_view.get(), Qt::Key_Return);
    settle();
    // The clipboard was emptied above, so this text can only have come from the key.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), full);
    EXPECT_EQ(anywhere("copyReportButton")->property("text").toString(), u"Copiato!"_qs);
    EXPECT_TRUE(mail.opened.isEmpty());
    EXPECT_EQ(closes.size(), 0);
}

TEST_F(SheetsQmlTest, TheFeedbackSheetDeclinesOrWrites)
{
    MailtoLink::setSupportAddressForTests(u"supporto@example.org"_qs);
    // Two ways to decline and one to write; all three settle the question and close the sheet
    // once.
    for (const char *button : {"closeFeedbackButton", "notNowButton", "writeToUsButton"}) {
        SCOPED_TRACE(button);
        // The previous round has set the flag; without removing it, this round's check would pass
        // whatever the button did.
        Defaults::shared().remove(SettingsKeys::howsItGoingAsked.name());
        mail.opened.clear();
        QQuickItem *root = showFile(u"Norvane/Maintenance/HowsItGoingView.qml"_qs,
            QSize(500, 480),
            {},
            QQuickView::SizeViewToRootObject,
            true);
        ASSERT_TRUE(root);
        QSignalSpy closes(root, SIGNAL(closeRequested()));
        clickOn("feedbackAnswer");
        type(m_view.get(), u"Bene"_qs);
        clickOn(button);
        EXPECT_EQ(closes.size(), 1);
        EXPECT_TRUE(SettingsKeys::flag(SettingsKeys::howsItGoingAsked));
        // The view compares the characters; comparing the bare pointers would test addresses.
        EXPECT_EQ(mail.opened.size(), std::string_view(button) == "writeToUsButton" ? 1 : 0);
    }
}

TEST_F(SheetsQmlTest, TheInformationPageChecksLinksAndOpensTheReportOverTheSettings)
{
    int checks = 0;
    // The button's effect is only counted, so no real check for updates runs.
    InfoSectionModel::setUpdateCheckHandler([&] { ++checks; });
    Defaults::shared().set(SettingsKeys::appLanguage.name(), u"it"_qs);
    // The settings open straight on the information page, which holds the links and the report's
    // button.
    QQuickItem *root = showFile(u"Norvane/Settings/SettingsView.qml"_qs,
        QSize(900, 660),
        {{u"initialSection"_qs, u"info"_qs}},
        QQuickView::SizeRootObjectToView,
        true);
    ASSERT_TRUE(root);
    auto *settings = root->property("settings").value<SettingsViewModel *>();
    ASSERT_TRUE(settings);
    QSignalSpy closes(root, SIGNAL(closeRequested()));

    clickOn("checkUpdatesButton");
    EXPECT_EQ(checks, 1);
    // This build names no web site that exists (".invalid"): no link is offered that leads
    // nowhere, and the page says how it is updated and what the report does.
    for (const char *link : {"homeLink", "guideLink", "changelogLink"}) {
        QQuickItem *shown = anywhere(link);
        EXPECT_TRUE(!shown || !shown->isVisible()) << link;
    }
    EXPECT_TRUE(web.opened.isEmpty());
    EXPECT_FALSE(InfoSectionModel::hasWebsite());
    // The site can be given too, which shows that the answer follows the address and is not fixed.
    EXPECT_TRUE(InfoSectionModel::hasWebsite(u"https://example.org/"_qs));
    // The page must show the text meant for a build without a site.
    EXPECT_EQ(anywhere("updatesNote")->property("text").toString(), InfoSectionModel::updatesText(false));
    EXPECT_TRUE(anywhere("reportNote")->property("text").toString().contains(u"non ha un indirizzo del supporto"));

    clickOn("reportProblemButton");
    EXPECT_TRUE(settings->property("showReport").toBool());
    // The sheet is made after the click, so its button is looked up until it is there and visible.
    ASSERT_TRUE(waitUntil([&] { return anywhere("closeReportButton") && anywhere("closeReportButton")->isVisible(); }));
    // Escape closes the sheet, not the settings.
    press(m_view.get(), Qt::Key_Escape);
    settle();
    // The flag opens the sheet and must fall back when it closes, or the button could not open it
    // again.
    ASSERT_TRUE(waitUntil([&] { return !settings->property("showReport").toBool(); }));
    // Had Escape reached the settings as well, they would have asked to close.
    EXPECT_EQ(closes.size(), 0);
    EXPECT_TRUE(mail.opened.isEmpty());
}

#include "ProblemReportTest.moc"
