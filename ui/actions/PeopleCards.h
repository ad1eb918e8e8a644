#pragma once

#include "Core/store/ActionItem.h"
#include "Core/store/DecisionItem.h"
#include "Core/store/Meeting.h"
#include "Core/store/PersonGroupsFile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The cards of the people page, made from copies of the store's lists on a worker thread: the
// matching of every owner and every decision's text against every person's names grows with the
// library. A card holds its open actions as positions in the list it was made from, and the few
// decisions and meetings it shows.
namespace PeopleCards {

// What a card is made from: the store's lists (shared, not copied) and its name variants.
struct Sources {
    QList<ActionItem> actions;
    QList<DecisionItem> decisions;
    QList<Meeting> meetings;
    QHash<QString, QString> aliasMap; // folded variant → canonical name
    PersonGroupsFile::Groups groups; // canonical name → its variants
};

struct Decision {
    QString id;
    QString text;
    QString meetingID;

    friend bool operator==(const Decision &, const Decision &) = default;
};

struct MeetingLine {
    QString id;
    QString title;
    QDateTime date;

    friend bool operator==(const MeetingLine &, const MeetingLine &) = default;
};

// How many decisions and meetings a card lists.
constexpr qsizetype shown = 5;

struct Card {
    QString name; // canonical
    QStringList aliases;
    std::vector<qint32> open; // positions of the open actions, soonest due first, undated last
    QList<Decision> decisions; // the first `shown` that mention the person
    qsizetype decisionCount = 0;
    QList<MeetingLine> meetings; // the first `shown`, newest first
    qsizetype meetingCount = 0;
    std::optional<QDateTime> lastSeen; // the newest meeting's date

    friend bool operator==(const Card &, const Card &) = default;
};

// The owners each action of the list had when the cards were made: its distinct owner lists,
// and per action its entry among them.
struct OwnerLists {
    QList<QStringList> lists;
    std::vector<qint32> of;

    // The action at `at` of `actions` (the same list, or one with the same positions) has the
    // owners it had.
    [[nodiscard]] bool unchanged(const QList<ActionItem> &actions, qsizetype at) const;
};

// One card per action owner, under the canonical names, in collation order; `owners`, when
// given, gets the owners of each action. Pure.
[[nodiscard]] QList<Card> build(const Sources &sources, OwnerLists *owners = nullptr);

// The cards of `built` with the action at `at` of `actions` read afresh, its owners being those it
// had when the cards were made: only its owners' open actions can differ. True when a card changed.
bool patch(QList<Card> &built, const QList<ActionItem> &actions, qint32 at);

// Their order: PeopleDigest::sorted and PeopleDigest::reordered.

} // namespace PeopleCards
