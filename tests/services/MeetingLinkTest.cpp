/*
 * Checks how a call link is picked out of free text and how its host is tied to a service. The
 * table sends each text through CalendarStore::meetingLink and compares address and service, or
 * expects no link. The tests after it go one level down: one asks MeetingLink for the service of a
 * bare host, the other checks where LinkDetector ends a link followed by brackets. The cases share
 * no state and can run in any order.
 */
#include "Core/services/MeetingLink.h"
#include "Core/services/CalendarStore.h"
#include "Core/services/LinkDetector.h"
#include "tests/ai/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct LinkCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    QString text;
    QString url; // empty: no call link
    QString service;
};

class MeetingLinkCases : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(MeetingLinkCases, findsTheFirstCallLinkOfAKnownService)
{
    const LinkCase &c = GetParam();
    const std::optional<MeetingLink> link = CalendarStore::meetingLink(c.text);
    if (c.url.isEmpty()) {
        // The message after << is evaluated only when the check fails, which means there is a link
        // to read; on success the empty optional is not touched.
        EXPECT_FALSE(link.has_value()) << link->url.toString().toStdString();
        return;
    }
    // Stops the case here when no link was found, since the lines below read through the optional.
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->url.toString(), c.url);
    EXPECT_EQ(link->service, c.service);
}

INSTANTIATE_TEST_SUITE_P(Texts,
    MeetingLinkCases,
    ::testing::Values(
        LinkCase{"documentThenTeams",
            u"Agenda: https://docs.example.com/d/1 then https://teams.microsoft.com/l/meetup-join/19%3A1 ok"_qs,
            u"https://teams.microsoft.com/l/meetup-join/19%3A1"_qs,
            u"Teams"_qs},
        LinkCase{"notesBeforeUrlField",
            u"Call: https://zoom.us/j/111 Sala 3 https://meet.google.com/abc-defg-hij"_qs,
            u"https://zoom.us/j/111"_qs,
            u"Zoom"_qs},
        LinkCase{"capitalHost",
            u"HTTPS://MEET.GOOGLE.COM/abc-defg-hij"_qs,
            u"https://meet.google.com/abc-defg-hij"_qs,
            u"Meet"_qs},
        LinkCase{"companySubdomain",
            u"Join https://acme.zoom.us/j/123?pwd=Xy9"_qs,
            u"https://acme.zoom.us/j/123?pwd=Xy9"_qs,
            u"Zoom"_qs},
        LinkCase{"teamsPersonal",
            u"https://teams.live.com/meet/9876"_qs,
            u"https://teams.live.com/meet/9876"_qs,
            u"Teams"_qs},
        LinkCase{"webex", u"https://acme.webex.com/meet/anna"_qs, u"https://acme.webex.com/meet/anna"_qs, u"Webex"_qs},
        LinkCase{"whereby", u"https://whereby.com/team-room"_qs, u"https://whereby.com/team-room"_qs, u"Whereby"_qs},
        LinkCase{"jitsi", u"https://meet.jit.si/Planning42"_qs, u"https://meet.jit.si/Planning42"_qs, u"Jitsi"_qs},
        LinkCase{"bracketsAndFullStop",
            u"Link (https://meet.google.com/abc-defg-hij). <https://zoom.us/j/2>"_qs,
            u"https://meet.google.com/abc-defg-hij"_qs,
            u"Meet"_qs},
        LinkCase{"bareHostWithPath",
            u"Join with meet.google.com/abc-defg-hij today"_qs,
            u"http://meet.google.com/abc-defg-hij"_qs,
            u"Meet"_qs},
        LinkCase{"afterColon", u"Link:https://zoom.us/j/5"_qs, u"https://zoom.us/j/5"_qs, u"Zoom"_qs},
        // Never a call link.
        LinkCase{"mailAddress", u"Write to jane@zoom.us or mailto:bob@zoom.us"_qs, {}, {}},
        LinkCase{"roomOnly", u"Sala Verde, secondo piano"_qs, {}, {}},
        LinkCase{"empty", QString(), {}, {}},
        LinkCase{"otherScheme",
            u"zoommtg://zoom.us/join?confno=1 ftp://zoom.us/j/1 javascript:alert(1)//zoom.us"_qs,
            {},
            {}},
        LinkCase{"domainInsideAnotherHost", u"https://zoom.us.attacker.example/j/1"_qs, {}, {}},
        LinkCase{"domainAsSuffixOfALabel", u"https://notzoom.us/j/1 https://evilwebex.com/x"_qs, {}, {}},
        LinkCase{"domainOnlyInPath", u"https://example.com/meet.google.com/abc"_qs, {}, {}},
        LinkCase{"userInfoLookalike", u"https://zoom.us@attacker.example/j/1"_qs, {}, {}},
        LinkCase{"plainHttpStillCounts", u"http://zoom.us/j/7"_qs, u"http://zoom.us/j/7"_qs, u"Zoom"_qs}),
    [](const ::testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

// The match reaches down to subdomains, as us02web.zoom.us shows, but not up to the parent:
// meet.google.com is Meet, while google.com alone has no service.
TEST(MeetingLinkTest, eachServiceMatchesOnlyItsOwnRow)
{
    const QList<std::pair<QString, QString>> hosts = {
        {u"meet.google.com"_qs, u"Meet"_qs},
        {u"zoom.us"_qs, u"Zoom"_qs},
        {u"us02web.zoom.us"_qs, u"Zoom"_qs},
        {u"teams.microsoft.com"_qs, u"Teams"_qs},
        {u"teams.live.com"_qs, u"Teams"_qs},
        {u"webex.com"_qs, u"Webex"_qs},
        {u"whereby.com"_qs, u"Whereby"_qs},
        {u"meet.jit.si"_qs, u"Jitsi"_qs},
        {u"google.com"_qs, {}},
        {u"microsoft.com"_qs, {}},
        {u"jit.si"_qs, {}},
    };
    for (const auto &[host, service] : hosts) {
        // No service becomes a null string, which compares equal to the {} of the rows that expect
        // none.
        const std::optional<QString> found = MeetingLink::serviceForHost(host);
        EXPECT_EQ(found.value_or(QString()), service) << host.toStdString();
    }
}

} // namespace

// A link followed by a long run of closing brackets loses the brackets it does not open, and
// only those, however long the run.
TEST(MeetingLinkTest, aLongRunOfClosingBracketsIsTrimmedToTheLink)
{
    EXPECT_EQ(LinkDetector::links(u"https://a.bc/"_qs + QString(40000, u')')), QList<QUrl>{QUrl(u"https://a.bc/"_qs)});
    // The link itself opens one bracket, in "(x", so it keeps one closing bracket. The second one
    // belongs to the bracket before "https" and is cut.
    EXPECT_EQ(LinkDetector::links(u"(https://a.bc/(x)) ok"_qs), QList<QUrl>{QUrl(u"https://a.bc/(x)"_qs)});
    // Brackets of different kinds and punctuation are trimmed in one go, in whatever order they
    // are mixed.
    EXPECT_EQ(LinkDetector::links(u"https://a.bc/x]}),;"_qs), QList<QUrl>{QUrl(u"https://a.bc/x"_qs)});
}
