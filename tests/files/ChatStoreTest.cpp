/*
 * Checks how a meeting's chat is stored in chat.json: which pairs are written, which JSON is
 * accepted, and when the file is removed. Tests save or write the file by hand in a fresh meeting
 * folder, load it back, and compare by fingerprint where the ids would differ. The last test puts
 * the moments and transcript stores beside it, because all three delete their file through the
 * same process-wide write gate.
 */
#include "Core/files/ChatStore.h"
#include "Core/base/FileIO.h"
#include "Core/files/MomentsStore.h"
#include "Core/files/TranscriptSegmentsStore.h"

#include "tests/support/TestEnv.h"

#include <QFileInfo>

namespace {

class ChatStoreTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_folder = makeMeetingFolder(tempPath(QStringLiteral("root")), QStringLiteral("m1"));
    }
    QString chat() const { return m_folder + QStringLiteral("/chat.json"); }

    QString m_folder;
};

// The id is left as QAPair's own default. An empty answer stands for a question still waiting for
// one.
QAPair pair(const QString &q, const QString &a)
{
    QAPair p;
    p.question = q;
    p.answer = a;
    return p;
}

TEST_F(ChatStoreTest, SavesOnlyAnsweredPairsAndRoundTrips)
{
    const QList<QAPair> pairs{pair(QStringLiteral("Chi decide?"), QStringLiteral("Anna, entro 3/5")),
        pair(QStringLiteral("In attesa"), QString()),
        pair(QStringLiteral("Perché \"no\"?"), QStringLiteral("Costi"))};
    ChatStore::save(pairs, m_folder);
    // Compared byte for byte: compact JSON with "a" before "q", the slash escaped, and the
    // unanswered pair left out.
    EXPECT_EQ(readFile(chat()),
        QByteArray(R"([{"a":"Anna, entro 3\/5","q":"Chi decide?"},{"a":"Costi","q":"Perché \"no\"?"}])"));

    const QList<QAPair> loaded = ChatStore::load(m_folder);
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0].question, QStringLiteral("Chi decide?"));
    EXPECT_EQ(loaded[1].answer, QStringLiteral("Costi"));

    // The file of the first save is still there, so this also shows that a list with no answered
    // pair removes it.
    ChatStore::save({pair(QStringLiteral("Solo domande"), QString())}, m_folder);
    EXPECT_FALSE(QFileInfo::exists(chat()));
    ChatStore::save({}, m_folder);
    EXPECT_FALSE(QFileInfo::exists(chat()));
}

TEST_F(ChatStoreTest, LoadingToleratesMissingAnswersAndRejectsOtherShapes)
{
    struct Case {
        QByteArray json;
        QStringList fingerprint;
    };
    const QChar sep(0x0001);
    // An entry without "q" is dropped, and one without "a" loads with an empty answer, hence the
    // separator at the end of its fingerprint. An unknown key with a string value is ignored, but
    // a number, a null or an entry that is not an object empties the whole list, valid pairs
    // included.
    const Case cases[] = {
        {R"([{"q":"uno"},{"a":"orfana"},{"q":"due","a":"sì","x":"extra"}])",
            {QStringLiteral("uno") + sep, QStringLiteral("due") + sep + QStringLiteral("sì")}},
        {R"([{"q":"uno","a":"a"},{"q":"due","n":1}])", {}},
        {R"([{"q":"uno","a":"a"},"testo"])", {}},
        {R"({"q":"uno","a":"a"})", {}},
        {R"([{"q":"uno","a":null}])", {}},
        {"[{\"q\":", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        writeFile(chat(), c.json);
        EXPECT_EQ(ChatStore::fingerprint(ChatStore::load(m_folder)), c.fingerprint);
    }
    QFile::remove(chat());
    EXPECT_TRUE(ChatStore::load(m_folder).isEmpty());
}

TEST_F(ChatStoreTest, EveryLoadMakesNewIdsWithTheSameFingerprint)
{
    ChatStore::save({pair(QStringLiteral("q"), QStringLiteral("a"))}, m_folder);
    const QList<QAPair> first = ChatStore::load(m_folder);
    const QList<QAPair> second = ChatStore::load(m_folder);
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(first[0].id, second[0].id);
    // Equality takes in the id, so two loads of one file never compare equal; the fingerprint
    // covers the texts alone.
    EXPECT_NE(first[0], second[0]);
    EXPECT_EQ(ChatStore::fingerprint(first), ChatStore::fingerprint(second));
    // The literal is split because a \x escape takes all the hex digits after it: "\x01a" would be
    // the single character 0x1A.
    EXPECT_EQ(ChatStore::fingerprint(first),
        QStringList{QStringLiteral("q\x01"
                                   "a")});
}

// Emptied lists remove their file only where the library's write gate lets a writer: a second
// process's store, refused by the gate, deletes nothing.
TEST_F(ChatStoreTest, EmptiedSideFilesGoOnlyThroughTheWriteGate)
{
    const QStringList files{QStringLiteral("chat.json"),
        QStringLiteral("moments.json"),
        QStringLiteral("transcript.json")};
    for (const QString &name : files)
        writeFile(m_folder + u'/' + name, "[]");
    // Being static, the folder can be read by the gate's lambda without a capture.
    static QString s_guarded;
    s_guarded = m_folder;
    FileIO::setWriteGate([](const QString &path) { return !path.startsWith(s_guarded); });
    ChatStore::save({}, m_folder);
    MomentsStore::save({}, m_folder);
    TranscriptSegmentsStore::save({}, m_folder);
    // The gate applies to the whole process, so it is lifted before the checks and does not reach
    // later tests.
    FileIO::setWriteGate(nullptr);
    for (const QString &name : files)
        EXPECT_TRUE(QFileInfo::exists(m_folder + u'/' + name)) << name.toStdString();

    // The same calls now delete the files, which shows that the gate alone had held them back.
    ChatStore::save({}, m_folder);
    MomentsStore::save({}, m_folder);
    TranscriptSegmentsStore::save({}, m_folder);
    for (const QString &name : files)
        EXPECT_FALSE(QFileInfo::exists(m_folder + u'/' + name)) << name.toStdString();
}

} // namespace
