/*
 * Checks how a conversation transcript becomes a debrief request: the user text with its fixed
 * heading, the shortening of long transcripts, and the system text built from several parts.
 * Lengths are counted in characters as a reader sees them, not in UTF-16 units, so the samples
 * hold an emoji for which the two counts differ. Expected values come from the class's own
 * constants and part functions, with a few literal texts and byte sizes that pin the wording.
 */
#include "Core/ai/questions/DebriefRequest.h"
#include "Core/ai/AIService.h"
#include "Core/ai/ProfileContext.h"
#include "Core/base/TextKit.h"

#include <gtest/gtest.h>

namespace {

// A family emoji: seven code points, eleven UTF-16 units, one character.
const QString kFamily = QStringLiteral("👨‍👩‍👧‍👦");

class Profile final : public ProfileContext
{
public:
    // The two answers differ so that the joined system text shows which form was asked for; the
    // test expects the by-name one.
    QString aiContext(bool addressByName) const override
    {
        return addressByName ? QStringLiteral("PROFILO-NOME") : QStringLiteral("PROFILO");
    }
};

} // namespace

TEST(DebriefRequestTest, ALongTranscriptLosesItsMiddleCountedInCharacters)
{
    // The emoji is the last character kept at the head.
    const QString head = QString(DebriefRequest::s_keepHead - 1, u'a') + kFamily;
    struct Case {
        const char *name;
        int tail; // characters after the head
        bool clipped;
    };
    // Both lengths are measured after the head, which already holds s_keepHead characters. The
    // first text therefore has exactly s_clipAbove characters and stays whole, and the second has
    // one more and is cut.
    const QList<Case> cases{
        {"at the limit", DebriefRequest::s_clipAbove - DebriefRequest::s_keepHead, false},
        {"one over", DebriefRequest::s_clipAbove - DebriefRequest::s_keepHead + 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = head + QString(c.tail - 1, u'b') + u'z';
        // The emoji is one character but eleven units, so even the text at the limit has ten units
        // more than s_clipAbove. A count by size() would clip it and fail the first case.
        ASSERT_GT(text.size(), DebriefRequest::s_clipAbove) << "more code units than characters";
        const QString sent = DebriefRequest::clipped(text);
        if (!c.clipped) {
            EXPECT_EQ(sent, text);
            continue;
        }
        // The closing 'z' shows that the kept tail runs to the very end of the text.
        EXPECT_EQ(sent, head + DebriefRequest::omissionMarker() + QString(DebriefRequest::s_keepTail - 1, u'b') + u'z');
        EXPECT_EQ(TextKit::graphemeCount(sent),
            DebriefRequest::s_keepHead + DebriefRequest::s_keepTail
                + TextKit::graphemeCount(DebriefRequest::omissionMarker()));
    }
    EXPECT_EQ(DebriefRequest::userMessage(QStringLiteral("[0:01] Tu: Ciao")),
        QStringLiteral("Trascrizione della conversazione (col minutaggio):\n\n[0:01] Tu: Ciao"));
}

TEST(DebriefRequestTest, TheSystemTextJoinsItsPartsInOrderWithTheSpeakerNote)
{
    const Profile profile;
    const std::optional<QString> title = QStringLiteral("Budget");
    const std::optional<QString> project = QStringLiteral("Acme");
    const QDateTime date(QDate(2026, 3, 2), QTime(9, 0));
    for (bool speakers : {true, false}) {
        SCOPED_TRACE(speakers ? "speakers" : "one microphone");
        const QString system = DebriefRequest::systemPrompt(speakers, title, project, date, profile);
        const QStringList parts{AIService::debriefSystemPrompt(),
            DebriefRequest::speakerNote(speakers),
            AIService::meetingContextDirective(title, project),
            AIService::dateDirective(date),
            AIService::aiLanguageDirective(),
            QStringLiteral("\n\nPROFILO-NOME")};
        // Nothing is put between the parts, so each one has to bring its own leading blank line,
        // as the speaker note and the profile do.
        EXPECT_EQ(system, parts.join(QString()));
    }
    EXPECT_TRUE(
        DebriefRequest::speakerNote(true).startsWith(QStringLiteral("\n\nNella trascrizione i turni marcati «Tu:»")));
    EXPECT_TRUE(DebriefRequest::speakerNote(false).startsWith(
        QStringLiteral("\n\n⚠️ Questa registrazione ha un solo microfono")));
    // The sizes in UTF-8 bytes pin the whole note, of which only the opening is compared above. A
    // deliberate change of wording needs a new number here.
    EXPECT_EQ(DebriefRequest::speakerNote(true).toUtf8().size(), 359);
    EXPECT_EQ(DebriefRequest::speakerNote(false).toUtf8().size(), 507);
}
