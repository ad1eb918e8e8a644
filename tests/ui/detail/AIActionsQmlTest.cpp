/*
 * Runs the meeting detail page in a real QML view against a meeting folder on disk and a loopback
 * HTTP server that plays the AI service. A test queues a reply, triggers a button or a view model
 * call, waits for the busy flag to drop and then checks the items, the view model, the clipboard
 * or the notes file. The fixture replaces process-wide state (base URL, shared recorder, locale)
 * and puts it back at the end. Replies have to be queued before the request that uses them, and
 * settle lets the scene catch up before items are looked up.
 */
#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AIManager.h"
#include "Core/base/DateText.h"
#include "Core/base/Json.h"
#include "Core/files/Storage.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/FakeRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ManualTimers.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/detail/MeetingDetailViewModel.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Serves both as the name of the meeting's folder and as the meetingID given to the page, so the
// two have to stay equal.
const QString kId = QStringLiteral("2026-03-03_10-00-00");

// Builds the body of a successful answer, such as {"ok":true,"testo":"Sì, a marzo."}. The failing
// replies in the tests have ok set to false and an errore field instead.
HttpTestServer::Reply norvane(const QString &text)
{
    return HttpTestServer::Reply::json(
        Json::write(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("testo"), text}}));
}

} // namespace

// The questions tab, the AI tab's actions and their sheets, offscreen on the page as the window
// builds it, each button pressed; the AI answers from loopback and no warning may be logged.
class AIActionsQmlTest : public QmlTest<>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
        ASSERT_TRUE(m_server.start());
        // The server has to be running by now, since its base URL is what the AI endpoints are
        // pointed at.
        ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(m_server.baseUrl()));
        AIManager::shared().setProvider(AIProvider::norvane);
        // The shared recorder is remembered before it is replaced, because TearDown has to put
        // this same pointer back.
        m_previous = RecorderModel::shared();
        RecorderModel::setShared(m_recorder.model.get());
        m_recorder.model->setApiKeyConfigured(true);
        // The folder holds one sample for each part the tests touch: an open action in mynotes.md
        // for the hand-written rows, one in notes.md for the follow-up, a transcript for the
        // self-review and two question pairs for the conversation.
        m_folder = makeMeetingFolder(Storage::recordingsDirectory(),
            kId,
            {{QStringLiteral("meta.json"), R"({"title":"Riunione budget Q2","folder":"Acme"})"},
                {QStringLiteral("notes.md"), "# Riunione budget Q2\n- [ ] Mandare il verbale\n"},
                {QStringLiteral("mynotes.md"), "Appunti\n- [ ] Chiamare il fornitore\n"},
                {QStringLiteral("transcript.txt"), "Anna presenta la roadmap.\n"},
                {QStringLiteral("transcript.json"),
                    R"([{"start":1.0,"end":3.0,"text":"Anna presenta","speaker":"other"}])"},
                {QStringLiteral("chat.json"),
                    R"([{"q":"Chi c'era?","a":"**Anna** e Marco."},{"q":"Cosa si è deciso?","a":"Il budget."}])"}});
        // The store is a shared object, so it has to read the recordings again to learn of the
        // folder just written.
        MeetingStore::shared().reload();
    }
    void TearDown() override
    {
        // The view goes first, while the recorder and the server its page may use still exist. The
        // fake recorder is a member of the fixture and dies after TearDown, so the shared pointer
        // must not be left on it.
        m_view.reset();
        RecorderModel::setShared(m_previous);
        AIEndpoints::setBaseUrlForTests(std::nullopt);
        DateText::setLocaleForTests(QString());
        QmlTest::TearDown();
    }

    // The page fills the window, as the router lays it out: its lists are as tall as they show.
    MeetingDetailViewModel *showPage()
    {
        QQuickItem *page = showFile(QStringLiteral("Norvane/Detail/MeetingDetailView.qml"),
            QSize(900, 800),
            {{QStringLiteral("meetingID"), kId}},
            QQuickView::SizeRootObjectToView);
        // Stays null when the page fails to load. The expectation below then fails without calling
        // shown, and callers assert on the returned pointer before using it.
        auto *model = page ? page->property("model").value<MeetingDetailViewModel *>() : nullptr;
        // What follows the note is made after the first frame.
        EXPECT_TRUE(model && waitUntil([&] { return model->shown(); }));
        settle();
        return model;
    }
    // Searches from the window's content item, so it also finds sheets that are placed outside the
    // page's own subtree.
    QQuickItem *anywhere(const char *name) const { return itemNamed(m_view->contentItem(), QString::fromLatin1(name)); }
    // Sends a real click to the middle of the button, so something lying over it would catch the
    // click. A failed ASSERT leaves just this helper and the test goes on, so what follows a press
    // has to check its result.
    void press(QQuickItem *button) const
    {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        click(m_view.get(), button->mapToScene(QPointF(button->width() / 2, button->height() / 2)));
        settle();
    }
    // A button inside the note card's scrolling area, whose flickable takes a synthetic press
    // that comes with its release: the button's own click.
    void pressInCard(QQuickItem *button) const
    {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        // Emitting the signal by name skips hit testing and the enabled check, which is why
        // visibility and enabled state are asserted first.
        QMetaObject::invokeMethod(button, "clicked");
        settle();
    }

    HttpTestServer m_server;
    // The order of these members matters: the timers are built on the clock and the recorder on
    // both, so the clock has to be declared first and is destroyed last.
    ManualClock m_clock{QDateTime(QDate(2026, 3, 3), QTime(12, 0), Qt::UTC)};
    ManualTimers m_timers{m_clock};
    FakeRecorder m_recorder{m_clock, m_timers};
    // Not owned; it is just kept for TearDown.
    RecorderModel *m_previous = nullptr;
    QString m_folder;
};

TEST_F(AIActionsQmlTest, TheQuestionsTabSavesAnswersClearsAndAsks)
{
    MeetingDetailViewModel *model = showPage();
    ASSERT_TRUE(model);
    ASSERT_TRUE(showAndWait(*m_view, true));
    model->setTab(MeetingDetailViewModel::Tab::ask);
    settle();
    ASSERT_TRUE(item("askConversation"));
    // The conversation is a lazy list: its rows are made as it lays itself out.
    QList<QQuickItem *> saves;
    // chat.json holds two pairs, so two save buttons are expected. The items are collected anew on
    // each turn because rows may still be appearing.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        saves = itemsNamed(m_view->contentItem(), QStringLiteral("saveAnswerButton"));
        return saves.size() == 2;
    })) << saves.size();
    EXPECT_EQ(saves.first()->property("text").toString(), QStringLiteral("Salva nelle mie note"));
    pressInCard(saves.first());
    // The question becomes a heading and the answer keeps its Markdown, added at the end of the
    // notes already there.
    EXPECT_TRUE(readFile(m_folder + QStringLiteral("/mynotes.md")).endsWith("### Chi c'era?\n\n**Anna** e Marco."));
    EXPECT_EQ(saves.first()->property("text").toString(), QStringLiteral("Salvato nelle tue note"));
    EXPECT_FALSE(saves.first()->isEnabled());
    // Saving is tracked per answer: the second one can still be saved.
    EXPECT_TRUE(saves.last()->isEnabled());

    press(item("clearChatButton"));
    EXPECT_EQ(model->questions()->chatModel()->count(), 0);
    EXPECT_TRUE(item("askExamples"));
    EXPECT_FALSE(item("clearChatButton"));

    // A question typed in the bar and sent with its button.
    m_server.enqueue(norvane(QStringLiteral("Sì, a marzo.")));
    QQuickItem *field = item("questionField");
    ASSERT_TRUE(field);
    field->setProperty("text", QStringLiteral("Si parte a marzo?"));
    // Writing to the field's text has to reach the view model through the QML, since the send
    // button works on the question held there.
    EXPECT_EQ(model->questions()->question(), QStringLiteral("Si parte a marzo?"));
    press(item("sendButton"));
    EXPECT_TRUE(model->questions()->asking());
    // The field empties on send, as the page's question does.
    EXPECT_EQ(field->property("text").toString(), QString());
    ASSERT_TRUE(waitUntil([&] { return !model->questions()->asking(); }));
    settle();
    // The two pairs from disk were cleared above, so the new one stands alone.
    ASSERT_EQ(model->questions()->chat().size(), 1);
    EXPECT_EQ(model->questions()->chat().first().answer, QStringLiteral("Sì, a marzo."));
    EXPECT_TRUE(anywhere("saveAnswerButton") && anywhere("saveAnswerButton")->isVisible());
}

// A conversation taller than its card: each new answer (a second question, a retried one) is
// brought into view as it is laid out, unless the user has scrolled up meanwhile.
TEST_F(AIActionsQmlTest, TheConversationFollowsTheNewestAnswerUnlessTheUserScrolledUp)
{
    QJsonArray pairs;
    for (int i = 0; i < 8; ++i)
        pairs.append(QJsonObject{{QStringLiteral("q"), QStringLiteral("Domanda %1?").arg(i)},
            {QStringLiteral("a"), QStringLiteral("Risposta.\n\n- uno\n- due\n- tre\n- quattro")}});
    // Replaces the two pairs written by SetUp. This has to happen before showPage, so that the
    // page opens on the long conversation.
    writeFile(m_folder + QStringLiteral("/chat.json"), Json::write(pairs));
    MeetingStore::shared().reload();
    MeetingDetailViewModel *model = showPage();
    ASSERT_TRUE(model);
    ASSERT_TRUE(showAndWait(*m_view, true));
    model->setTab(MeetingDetailViewModel::Tab::ask);
    settle();
    QQuickItem *list = item("askConversation");
    ASSERT_TRUE(list);
    // A ListView's origin can move as rows get their real heights, so the end is counted from
    // originY and not from zero. With originY -100, contentHeight 2000 and bottomMargin 20 the end
    // is 1920; a list 500 high is at its end from contentY 1418 on, given the 2 pixels of
    // tolerance.
    const auto atEnd = [list] {
        const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal()
            + list->property("bottomMargin").toReal();
        return list->property("contentY").toReal() + list->height() >= end - 2;
    };
    const auto contentY = [list] { return list->property("contentY").toReal(); };
    // With content more than twice the card's height, top and end are well apart, so being at one
    // can't be mistaken for being at the other.
    ASSERT_TRUE(waitUntil([&] { return list->property("contentHeight").toReal() > list->height() * 2; }));
    EXPECT_FALSE(atEnd()) << "first show stays at the top";
    const QString longAnswer = QStringLiteral("Sì.\n\n- a\n- b\n- c\n- d\n- e\n- f\n- g\n- h\n\nFine.");
    const auto ask = [&](const QString &question) {
        QQuickItem *field = item("questionField");
        ASSERT_TRUE(field);
        field->setProperty("text", question);
        press(item("sendButton"));
    };
    // The last pair's answer, its button included, lies inside the card.
    const auto newestShown = [&] {
        // Rows need not be found in the order they appear on screen, so the newest is the visible
        // button with the greatest scene y. With no button yet the result is false, and the
        // surrounding wait tries again.
        const QList<QQuickItem *> saves = itemsNamed(list, QStringLiteral("saveAnswerButton"));
        QQuickItem *last = nullptr;
        for (QQuickItem *save : saves)
            if (save->isVisible() && (!last || save->mapToScene(QPointF()).y() > last->mapToScene(QPointF()).y()))
                last = save;
        if (!last)
            return false;
        // The card and the button are both mapped to the scene, since their own coordinates can't
        // be compared.
        const QRectF card = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF button = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        return card.contains(button) && atEnd();
    };

    m_server.enqueue(norvane(longAnswer));
    ask(QStringLiteral("Si parte a marzo?"));
    ASSERT_TRUE(waitUntil([&] { return !model->questions()->asking(); }));
    // The answer's arrival and its layout are separate moments: asking may be over while the new
    // row still lacks its full height. Settling within the wait gives the list time to grow and
    // follow.
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return newestShown();
    })) << contentY();

    // A failed answer, then its retry: the retried answer is followed too.
    m_server.enqueue(HttpTestServer::Reply::json(R"({"ok":false,"errore":"quota"})"));
    ask(QStringLiteral("E il budget?"));
    ASSERT_TRUE(waitUntil([&] { return !model->questions()->asking(); }));
    m_server.enqueue(norvane(longAnswer));
    // The retry button is looked up inside the chat's own error item, so a retry button belonging
    // to another failure on the page can't be pressed by mistake.
    press(itemNamed(item("chatError"), QStringLiteral("aiFailureRetry")));
    ASSERT_TRUE(waitUntil([&] { return !model->questions()->asking(); }));
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return newestShown();
    })) << contentY();

    // Scrolled up while the answer is on its way: the view stays where the user put it.
    HttpTestServer::Reply held = norvane(longAnswer);
    // The delay keeps the answer pending while the wheel events are sent; an immediate reply could
    // be laid out before the user has scrolled.
    held.delay = std::chrono::milliseconds(400);
    m_server.enqueue(held);
    ask(QStringLiteral("Chi firma?"));
    const QPointF over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    for (int notch = 0; notch < 3; ++notch) {
        // An angle delta of 120 is one notch of an ordinary wheel, and a positive y scrolls up.
        // The pixel delta is left empty, as with a plain mouse.
        QWheelEvent wheel(over,
            m_view->mapToGlobal(over),
            QPoint(),
            QPoint(0, 120),
            Qt::NoButton,
            Qt::NoModifier,
            Qt::NoScrollPhase,
            false);
        QCoreApplication::sendEvent(m_view.get(), &wheel);
    }
    settle();
    const qreal placed = contentY();
    // Shows that the wheel really moved the view. Had it stayed at the end, the final comparison
    // would say nothing about a user who scrolled up.
    EXPECT_FALSE(atEnd());
    ASSERT_TRUE(waitUntil([&] { return !model->questions()->asking(); }));
    // Late layout could still move the list after the answer is in, so several turns pass before
    // the position is compared.
    for (int turn = 0; turn < 10; ++turn)
        settle();
    EXPECT_EQ(contentY(), placed);
}

TEST_F(AIActionsQmlTest, TheAITabOffersHandWrittenRowsANewActionAndTheFollowUpSheet)
{
    MeetingDetailViewModel *model = showPage();
    ASSERT_TRUE(model);
    ASSERT_TRUE(showAndWait(*m_view, true));
    ASSERT_EQ(model->tab(), MeetingDetailViewModel::Tab::ai);
    QQuickItem *manual = item("manualActionsView");
    ASSERT_TRUE(manual);
    // Just the action line of mynotes.md is shown; the plain line "Appunti" above it is left out.
    EXPECT_EQ(manual->property("text").toString(), QStringLiteral("- [ ] Chiamare il fornitore"));
    EXPECT_EQ(manual->property("todoBadge").toString(), QStringLiteral("a mano"));
    // A function declared in QML takes its arguments as QVariant, hence the Q_ARG type; 0 is the
    // first row. The file is read straight afterwards, so the toggle has to be written before the
    // call returns.
    QMetaObject::invokeMethod(manual, "toggleTodo", Q_ARG(QVariant, 0));
    EXPECT_TRUE(readFile(m_folder + QStringLiteral("/mynotes.md")).contains("- [x] Chiamare il fornitore"));

    pressInCard(item("addActionRow"));
    EXPECT_TRUE(model->showNewAction());
    QQuickItem *sheet = anywhere("newActionSheet");
    ASSERT_TRUE(sheet);
    QMetaObject::invokeMethod(sheet, "cancel");
    settle();
    EXPECT_FALSE(model->showNewAction());

    m_server.enqueue(norvane(QStringLiteral("Gentile Anna, ecco il verbale.")));
    pressInCard(anywhere("followUpButton0"));
    // While a draft is being written this is the index of its row, here 0; a negative value means
    // idle. The waits below therefore test for less than 0 and not for 0.
    EXPECT_EQ(model->ai()->followupBusyRaw(), 0);
    ASSERT_TRUE(waitUntil([&] { return model->ai()->hasFollowup(); }));
    settle();
    QQuickItem *editor = anywhere("followUpEditor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->property("text").toString(), QStringLiteral("Gentile Anna, ecco il verbale."));
    // The draft is edited before copying, to show that the clipboard gets the user's text and not
    // the answer as received.
    editor->setProperty("text", QStringLiteral("Ciao Anna"));
    press(anywhere("followUpCopy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ciao Anna"));

    // "Rigenera" brings a new view with the new text; a failure shows under the buttons.
    m_server.enqueue(norvane(QStringLiteral("Seconda bozza.")));
    press(anywhere("followUpRegenerate"));
    ASSERT_TRUE(waitUntil([&] { return model->ai()->followupBusyRaw() < 0; }));
    settle();
    // The editor is looked up again because the earlier pointer belongs to the view that was
    // replaced.
    ASSERT_TRUE(anywhere("followUpEditor"));
    EXPECT_EQ(anywhere("followUpEditor")->property("text").toString(), QStringLiteral("Seconda bozza."));
    m_server.enqueue(HttpTestServer::Reply::json(R"({"ok":false,"errore":"quota"})"));
    press(anywhere("followUpRegenerate"));
    ASSERT_TRUE(waitUntil([&] { return model->ai()->followupBusyRaw() < 0; }));
    settle();
    QQuickItem *error = anywhere("followUpSheetError");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    press(anywhere("followUpClose"));
    EXPECT_FALSE(model->ai()->hasFollowup());
    // Closing the sheet drops the draft but not the failure, which is then shown on the page
    // itself.
    EXPECT_TRUE(item("followUpError"));
}

TEST_F(AIActionsQmlTest, TheSelfReviewSheetWaitsThenShowsItsTextOrItsError)
{
    MeetingDetailViewModel *model = showPage();
    ASSERT_TRUE(model);
    ASSERT_TRUE(showAndWait(*m_view, true));
    HttpTestServer::Reply held = norvane(QStringLiteral("## Bene\n\nHai ascoltato."));
    // Holds the answer back long enough for the waiting state to be seen.
    held.delay = std::chrono::milliseconds(300);
    m_server.enqueue(held);
    model->ai()->runDebrief();
    settle();
    ASSERT_TRUE(anywhere("debriefView"));
    EXPECT_TRUE(anywhere("debriefWaiting")->isVisible());
    EXPECT_FALSE(anywhere("debriefClose")->isVisible()) << "no Chiudi while waiting";
    ASSERT_TRUE(waitUntil([&] { return !model->ai()->debriefBusy(); }));
    settle();
    EXPECT_TRUE(anywhere("debriefText")->isVisible());
    press(anywhere("debriefCopy"));
    // The copy is plain text: the "## " of the heading is gone while the blank line between the
    // paragraphs stays.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Bene\n\nHai ascoltato."));
    press(anywhere("debriefClose"));
    EXPECT_FALSE(model->ai()->showDebrief());

    // Without a transcript the sheet opens on the error, closed by its mark only.
    QFile::remove(m_folder + QStringLiteral("/transcript.json"));
    // No reply is queued and nothing is waited for: the missing transcript.json is enough for the
    // error, even with transcript.txt still in the folder.
    model->ai()->runDebrief();
    settle();
    EXPECT_TRUE(anywhere("debriefError")->isVisible());
    EXPECT_FALSE(anywhere("debriefClose")->isVisible());
    press(anywhere("debriefCloseIcon"));
    EXPECT_FALSE(model->ai()->showDebrief());
}

namespace {

// A long conversation makes the pairs in view and a margin, not one delegate per pair, and its
// end shows the last answer.
TEST_F(AIActionsQmlTest, ALongConversationMakesThePairsInView)
{
    QByteArray chat = "[";
    // Adds a comma before each pair but the first, giving [{"q":"Domanda 0","a":"Risposta
    // 0"},{"q":"Domanda 1", and so on up to 299.
    for (int i = 0; i < 300; ++i)
        chat += (i ? "," : "") + QByteArray(R"({"q":"Domanda )") + QByteArray::number(i) + R"(","a":"Risposta )"
            + QByteArray::number(i) + "\"}";
    writeFile(m_folder + QStringLiteral("/chat.json"), chat + "]");
    MeetingDetailViewModel *model = showPage();
    ASSERT_TRUE(model);
    ASSERT_TRUE(showAndWait(*m_view, true));
    model->setTab(MeetingDetailViewModel::Tab::ask);
    settle();
    // The model knows all 300 pairs, so the small number of buttons counted below comes from the
    // view and not from missing data.
    ASSERT_EQ(model->questions()->chatModel()->count(), 300);
    QQuickItem *list = item("askConversation");
    ASSERT_TRUE(list);
    // Each delegate that shows an answer has one save button, so counting the buttons counts the
    // rows made. It is a lambda because the number has to be taken again after the jump.
    const auto saves = [&] { return itemsNamed(list, QStringLiteral("saveAnswerButton")).size(); };
    EXPECT_GT(saves(), 0);
    EXPECT_LE(saves(), 40);
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    settle();
    // The limit holds after the jump too, so rows left behind at the top must not pile up with
    // those made at the end.
    EXPECT_LE(saves(), 40);
    bool last = false;
    // Numbering starts at 0, so the last of 300 answers is 299. It can be found only if its row
    // was made, which the jump to the end has to cause.
    for (QQuickItem *answer : itemsNamed(list, QStringLiteral("answerView")))
        last = last || answer->property("text").toString() == QStringLiteral("Risposta 299");
    EXPECT_TRUE(last);
}

} // namespace
