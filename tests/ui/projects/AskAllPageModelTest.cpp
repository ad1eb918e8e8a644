#include "ui/projects/AskAllPageModel.h"

#include "Core/ai/questions/AskAllModel.h"
#include "Core/base/Clock.h"
#include "Core/base/FileIO.h"
#include "tests/ai/LoopbackAI.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

class AskAllPageModelTest : public LoopbackAITest
{
protected:
    void SetUp() override
    {
        LoopbackAITest::SetUp();
        Clock::setShared(&m_clock);
        m_store.setClock([this] { return m_clock.now(); });
        m_model = std::make_unique<AskAllModel>(shortTimeouts());
        m_model->setManager(m_manager.get());
        meeting(u"2026-12-01_10-00-00"_qs,
            {{u"meta.json"_qs, R"({"title":"Budget"})"}, {u"notes.md"_qs, "# Budget\nSi spende poco."}});
        m_store.reload();
        m_store.setSearchAny(
            [](const QString &, int) { return std::optional<QStringList>(QStringList{u"2026-12-01_10-00-00"_qs}); });
    }
    void TearDown() override
    {
        m_model.reset();
        Clock::setShared(nullptr);
        LoopbackAITest::TearDown();
    }

    // A page as the window builds it on every visit.
    std::unique_ptr<AskAllPageModel> page()
    {
        auto made = std::make_unique<AskAllPageModel>();
        made->setManager(m_manager.get());
        made->setStore(&m_store);
        made->setModel(m_model.get());
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(made.get()));
        return made;
    }
    void waitAnswered() const
    {
        ASSERT_TRUE(waitUntil([&] { return !m_model->asking(); }));
    }

    ManualClock m_clock{QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC)};
    MeetingStore m_store;
    std::unique_ptr<AskAllModel> m_model;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

} // namespace

// What coming on screen does with a handed-over question.
TEST_F(AskAllPageModelTest, TheHandOverAsksOnlyWhenItCan)
{
    struct Case {
        const char *name;
        bool key; // the chosen provider has its key
        const char *handed; // what the home screen hands over; null: nothing
        bool awaiting; // an answer is awaited already
        int sent; // requests made by coming on screen
        const char *barAfter;
        bool autorunAfter;
    };
    const Case cases[] = {
        {"key and notes", true, "Quanto si spende?", false, 1, "", false},
        {"no key", false, "Quanto si spende?", false, 0, "Quanto si spende?", false},
        {"nothing handed", true, nullptr, false, 0, "bozza", false},
        {"while awaiting", true, "E poi?", true, 0, "E poi?", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_model->setChat({});
        m_model->setError(std::nullopt);
        m_manager->setProvider(c.key ? AIProvider::norvane : AIProvider::anthropic);
        const int before = m_server.requestCount();
        m_server.enqueue(norvane(u"Poco."_qs));
        if (c.awaiting) {
            m_server.enqueue(norvane(u"Poco."_qs));
            m_model->setQuestion(u"Prima?"_qs);
            m_model->ask(&m_store);
            ASSERT_TRUE(m_model->asking());
        }
        // The window's askAcrossAll: only a non-empty text is handed over.
        if (c.handed) {
            m_model->setQuestion(QString::fromUtf8(c.handed));
            m_model->setAutorun(true);
        } else {
            m_model->setQuestion(u"bozza"_qs);
        }
        std::unique_ptr<AskAllPageModel> shown = page();
        shown->appeared();
        EXPECT_FALSE(m_model->autorun());
        EXPECT_EQ(m_model->question(), QString::fromUtf8(c.barAfter));
        EXPECT_EQ(shown->canAsk(), c.key);
        if (m_model->asking())
            waitAnswered();
        // Coming back later asks nothing again.
        std::unique_ptr<AskAllPageModel> again = page();
        again->appeared();
        EXPECT_FALSE(m_model->asking());
        EXPECT_EQ(m_server.requestCount() - before, c.sent + (c.awaiting ? 1 : 0));
    }
}

// "Pulisci" while an answer is awaited: the turn goes at once and the late answer is dropped.
TEST_F(AskAllPageModelTest, ClearingWhileAwaitingDropsTheLateAnswer)
{
    m_server.enqueue(norvane(u"Troppo tardi."_qs));
    std::unique_ptr<AskAllPageModel> shown = page();
    m_model->setQuestion(u"Budget?"_qs);
    shown->send();
    ASSERT_EQ(shown->count(), 1);
    EXPECT_TRUE(shown->data(shown->index(0), AskAllPageModel::PendingRole).toBool());
    m_model->setError(u"vecchio"_qs);
    shown->clear();
    EXPECT_EQ(shown->count(), 0);
    EXPECT_TRUE(m_model->errorText().isEmpty());
    EXPECT_TRUE(m_model->asking());
    waitAnswered();
    EXPECT_EQ(shown->count(), 0);
    EXPECT_TRUE(m_model->chat().isEmpty());
}

// A save makes one notebook entry holding the answer unchanged; the row turns and stays turned
// for this visit only.
TEST_F(AskAllPageModelTest, SavingAnAnswerMakesANotebookEntry)
{
    const QString answer = u"## Budget\n\nSi spende **poco**.  \n"_qs;
    m_server.enqueue(norvane(answer));
    std::unique_ptr<AskAllPageModel> shown = page();
    m_model->setQuestion(u"  Quanto si spende?"_qs);
    shown->send();
    waitAnswered();
    ASSERT_EQ(shown->count(), 1);
    const QString sent = shown->data(shown->index(0), AskAllPageModel::AnswerRole).toString();
    EXPECT_EQ(shown->data(shown->index(0), AskAllPageModel::SourceTitlesRole).toStringList(),
        QStringList{u"Budget"_qs});
    EXPECT_EQ(shown->data(shown->index(0), AskAllPageModel::ExportNameRole).toString(), u"Quanto si spende"_qs);

    shown->save(0);
    EXPECT_TRUE(shown->data(shown->index(0), AskAllPageModel::SavedRole).toBool());
    shown->save(0); // the button is disabled: nothing more
    const QStringList entries = QDir(root() + u"/_Taccuino"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Named by the local time of the save.
    ASSERT_EQ(entries, QStringList{m_clock.now().toLocalTime().toString(u"yyyy-MM-dd_HH-mm-ss"_qs)});
    const QString entry = root() + u"/_Taccuino/"_qs + entries.first();
    EXPECT_EQ(FileIO::readData(entry + u"/notes.md"_qs).data, sent.toUtf8());
    const QJsonObject meta = QJsonDocument::fromJson(FileIO::readData(entry + u"/meta.json"_qs).data).object();
    EXPECT_EQ(meta.value(u"title"_qs).toString(), u"Quanto si spende?"_qs);
    EXPECT_TRUE(meta.value(u"taccuino"_qs).toBool());
    EXPECT_FALSE(meta.contains(u"debrief"_qs));

    // A new visit offers the save again.
    std::unique_ptr<AskAllPageModel> back = page();
    EXPECT_FALSE(back->data(back->index(0), AskAllPageModel::SavedRole).toBool());
}

// A file where "_Taccuino" should be: no entry, the button stays, the reason shows.
TEST_F(AskAllPageModelTest, AFailedSaveKeepsTheButtonAndShowsWhy)
{
    ASSERT_TRUE(FileIO::writeText(root() + u"/_Taccuino"_qs, u"not a folder"_qs));
    m_server.enqueue(norvane(u"Poco."_qs));
    std::unique_ptr<AskAllPageModel> shown = page();
    m_model->setQuestion(u"Budget?"_qs);
    shown->send();
    waitAnswered();
    shown->save(0);
    EXPECT_FALSE(shown->data(shown->index(0), AskAllPageModel::SavedRole).toBool());
    EXPECT_FALSE(shown->data(shown->index(0), AskAllPageModel::SaveErrorRole).toString().isEmpty());
    EXPECT_TRUE(shown->savedToTaccuino().isEmpty());
}

// Without meetings the page cannot ask; a meeting back brings the conversation back.
TEST_F(AskAllPageModelTest, NotesComeAndGo)
{
    std::unique_ptr<AskAllPageModel> shown = page();
    EXPECT_TRUE(shown->hasNotes());
    QSignalSpy flags(shown.get(), &AskAllPageModel::flagsChanged);
    QDir(folder(u"2026-12-01_10-00-00"_qs)).removeRecursively();
    m_store.reload();
    EXPECT_FALSE(shown->hasNotes());
    EXPECT_FALSE(shown->canAsk());
    EXPECT_GE(flags.size(), 1);
}
