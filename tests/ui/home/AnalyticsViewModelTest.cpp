/*
 * Checks the analytics page's view model by writing meetings to a library on disk, loading them
 * into a store and comparing the figures with ones worked out by hand. The fixture's clock fixes
 * the moment the model opens on, and with it the week it first shows. The order matters: write the
 * folders, load the store, then read the model, or let the store's signals bring an open model up
 * to date. The last test compares a model that followed a series of changes with one made afresh
 * after each of them.
 */
#include "ui/home/AnalyticsViewModel.h"

#include "tests/ui/home/AnalyticsFixture.h"
#include "ui/home/ChartGeometry.h"
#include "ui/theme/ThemeManager.h"

#include <QSignalSpy>

namespace {

class AnalyticsViewModelTest : public AnalyticsFixture
{
protected:
    // The fixture only writes files, so nothing is visible to the store before this. Actions and
    // decisions have reloads of their own, and reloading the meetings alone is not enough for
    // their counts.
    void load()
    {
        store.reload();
        store.reloadActions();
        store.reloadDecisions();
    }
    // The clock is set before the model is made because the model takes its first anchor from it.
    // The store and the clock belong to the fixture and outlive the model.
    std::unique_ptr<AnalyticsViewModel> model(const QDateTime &now)
    {
        clock.set(now.toUTC());
        return std::make_unique<AnalyticsViewModel>(store, clock, &ThemeManager::shared());
    }

    static QStringList labels(const QList<AnalyticsSlice> &slices)
    {
        QStringList out;
        for (const AnalyticsSlice &slice : slices)
            out.append(slice.label);
        return out;
    }
    // The rows come as variants for QML, so each is unpacked here to reach the bar's share of the
    // full width.
    static QList<double> fractions(const QVariantList &rows)
    {
        QList<double> out;
        for (const QVariant &row : rows)
            out.append(row.value<BreakdownRow>().fraction);
        return out;
    }

    MeetingStore store;
};

} // namespace

TEST_F(AnalyticsViewModelTest, FiguresOfAPeriodTable)
{
    // One week of the library for each case (weeks start on Monday in Italian).
    meeting(local(2024, 3, 12),
        30,
        QStringLiteral("Acme"),
        {QStringLiteral("- [ ] **Anna** – inviare offerta")},
        {QStringLiteral("Budget approvato")});
    // Two meetings without a duration: they count as meetings but add nothing to the hours.
    meeting(local(2024, 3, 19), std::nullopt, QStringLiteral("Acme"));
    meeting(local(2024, 3, 20), std::nullopt);
    // The lengths run 70, 65, 60, 55, 50, 45, 40 minutes, in all 385, which is the 6h 25m of the
    // table. The last two are merged into "Altri", which stays at the end although its 85 minutes
    // exceed those of P0.
    for (int i = 0; i < 7; ++i) // seven projects, the last two smallest
        meeting(local(2024, 3, 25, 8 + i), 70 - 5 * i, QStringLiteral("P%1").arg(i));
    // Six projects of 60 down to 55 minutes, 345 in all or 5h 45m. Six still fit without a merged
    // slice, so this week and the one before mark the two sides of the limit.
    for (int i = 0; i < 6; ++i)
        meeting(local(2024, 4, 1, 8 + i), 60 - i, QStringLiteral("S%1").arg(i));
    // Nine single owners, one shared line and one without an owner make the 11 open actions; the
    // ticked line is the closed one. The shared line adds no new name, so nine people have open
    // work, of whom the list shows eight.
    QStringList owners;
    for (const char *name : {"Anna", "Bruno", "Carla", "Dario", "Elena", "Fabio", "Giada", "Ivo", "Luca"})
        owners.append(QStringLiteral("- [ ] **%1** – compito").arg(QLatin1StringView(name)));
    owners.append(QStringLiteral("- [ ] **Anna, Bruno** – insieme"));
    owners.append(QStringLiteral("- [x] **Carla** – fatto"));
    owners.append(QStringLiteral("- [ ] senza nessuno"));
    meeting(local(2024, 4, 9), 45, {}, owners, {QStringLiteral("Uno"), QStringLiteral("Due")});
    load();

    // The figures as the page shows them: hours and captions are finished text, and people is the
    // number of rows listed, not of owners in the notes.
    struct Case {
        const char *name;
        QDateTime anchor;
        const char *hours;
        int meetings;
        const char *meetingsCaption;
        int open;
        int closed;
        int decisions;
        const char *decisionsCaption;
        QStringList projects;
        int people;
    };
    // Each anchor lies inside a different Monday-to-Sunday week, so the cases share one library
    // without mixing. The captions also cover the singular, used for a count of one, against the
    // plural for zero and for two or more.
    const Case cases[] = {
        {"empty", local(2024, 3, 6), "0m", 0, "incontri", 0, 0, 0, "decisioni", {}, 0},
        {"one of each", local(2024, 3, 14), "30m", 1, "incontro", 1, 0, 1, "decisione", {QStringLiteral("Acme")}, 1},
        {"no durations",
            local(2024, 3, 21),
            "0m",
            2,
            "incontri",
            0,
            0,
            0,
            "decisioni",
            {QStringLiteral("Senza progetto"), QStringLiteral("Acme")},
            0},
        {"seven projects",
            local(2024, 3, 27),
            "6h 25m",
            7,
            "incontri",
            0,
            0,
            0,
            "decisioni",
            {QStringLiteral("P0"),
                QStringLiteral("P1"),
                QStringLiteral("P2"),
                QStringLiteral("P3"),
                QStringLiteral("P4"),
                QStringLiteral("Altri")},
            0},
        {"six projects",
            local(2024, 4, 3),
            "5h 45m",
            6,
            "incontri",
            0,
            0,
            0,
            "decisioni",
            {QStringLiteral("S0"),
                QStringLiteral("S1"),
                QStringLiteral("S2"),
                QStringLiteral("S3"),
                QStringLiteral("S4"),
                QStringLiteral("S5")},
            0},
        {"owners",
            local(2024, 4, 12),
            "45m",
            1,
            "incontro",
            11,
            1,
            2,
            "decisioni",
            {QStringLiteral("Senza progetto")},
            8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, as the anchor comes from the clock at construction.
        const auto vm = model(c.anchor);
        EXPECT_EQ(vm->hoursText(), QString::fromUtf8(c.hours));
        EXPECT_EQ(vm->meetingCount(), c.meetings);
        EXPECT_EQ(vm->meetingsCaption(), QString::fromUtf8(c.meetingsCaption));
        EXPECT_EQ(vm->openCount(), c.open);
        EXPECT_EQ(vm->closedCount(), c.closed);
        EXPECT_EQ(vm->decisionCount(), c.decisions);
        EXPECT_EQ(vm->decisionsCaption(), QString::fromUtf8(c.decisionsCaption));
        EXPECT_EQ(labels(vm->projectSlices()), c.projects);
        EXPECT_EQ(vm->donutValues().size(), c.projects.size()); // no donut without slices
        EXPECT_EQ(vm->projectRowsForQml().size(), c.projects.size());
        EXPECT_EQ(vm->peopleRowsForQml().size(), c.people);
        EXPECT_EQ(vm->bins().isEmpty(), c.meetings == 0); // the empty line in place of the chart
    }
}

// An action with two owners counts once for each of them, so Anna has 2 and Bruno 1. Carla's only
// action is done and the last line has no owner, so neither adds a row.
TEST_F(AnalyticsViewModelTest, OwnersCountPerPersonAndNobodyForDoneOrUnowned)
{
    meeting(local(2024, 4, 9),
        45,
        {},
        {QStringLiteral("- [ ] **Anna, Bruno** – insieme"),
            QStringLiteral("- [ ] **Anna** – da sola"),
            QStringLiteral("- [x] **Carla** – fatto"),
            QStringLiteral("- [ ] senza nessuno")});
    load();
    const auto vm = model(local(2024, 4, 10));
    ASSERT_EQ(vm->peopleSlices().size(), 2);
    EXPECT_EQ(vm->peopleSlices()[0].label, QStringLiteral("Anna"));
    EXPECT_EQ(vm->peopleSlices()[0].text, QStringLiteral("2"));
    EXPECT_EQ(vm->peopleSlices()[1].label, QStringLiteral("Bruno"));
    EXPECT_EQ(vm->peopleSlices()[1].text, QStringLiteral("1"));
    // Bars are scaled to the largest count, not to the total: 2 of 2 gives 1.0 and 1 of 2 gives
    // 0.5.
    EXPECT_EQ(fractions(vm->peopleRowsForQml()), (QList<double>{1.0, 0.5}));
    // No dots in the people's list.
    EXPECT_FALSE(vm->peopleRowsForQml()[0].value<BreakdownRow>().hasDot());
}

TEST_F(AnalyticsViewModelTest, ProjectSlicesFadeAndZeroHoursKeepMinimumBars)
{
    // Seven projects without durations: five keep their own slice and two are merged, which gives
    // the six colours expected below.
    for (int i = 0; i < 7; ++i)
        meeting(local(2024, 3, 25, 8 + i), std::nullopt, QStringLiteral("P%1").arg(i));
    load();
    const auto vm = model(local(2024, 3, 27));
    // Opacity falls by 0.14 a slice, from 0.92 down to 0.22 for the sixth.
    const QList<double> expected{0.92, 0.78, 0.64, 0.50, 0.36, 0.22};
    ASSERT_EQ(vm->donutColors().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const auto colour = vm->donutColors()[i].value<QColor>();
        EXPECT_NEAR(colour.alphaF(), expected[i], 0.01) << i;
        // QColor::rgb() leaves the opacity out, so this compares the hue alone: every slice is the
        // accent colour, only fainter.
        EXPECT_EQ(colour.rgb(), ThemeManager::shared().accent().rgb());
        EXPECT_EQ(vm->projectRowsForQml()[i].value<BreakdownRow>().dot, colour);
    }
    // Past the sixth slice the opacity stays at its floor; going on in steps would give 0.92 - 9 *
    // 0.14, below zero.
    EXPECT_NEAR(vm->sliceColor(9).alphaF(), 0.22, 0.01);
    // Every project has 0 hours: the scale is 0.001, every bar is the 6-point minimum and the
    // donut's segments are empty.
    for (double fraction : fractions(vm->projectRowsForQml()))
        EXPECT_EQ(ChartGeometry::breakdownBar(fraction, 300), 6);
    for (const QVariant &value : vm->donutValues())
        EXPECT_EQ(value.toDouble(), 0);
}

TEST_F(AnalyticsViewModelTest, ShiftsKeepTheTimeAndClampMonths)
{
    const auto vm = model(local(2024, 1, 31, 10, 15));
    EXPECT_EQ(vm->periodName(), QStringLiteral("week"));
    EXPECT_EQ(vm->anchor(), local(2024, 1, 31, 10, 15));

    vm->setPeriod(AnalyticsPeriod::month);
    EXPECT_EQ(vm->rangeLabel(), QStringLiteral("Gennaio 2024"));
    // 31 January plus a month has no 31st to land on, and 2024 is a leap year, so the day is cut
    // to 29 February.
    vm->shift(1);
    EXPECT_EQ(vm->anchor(), local(2024, 2, 29, 10, 15));
    vm->shift(1);
    EXPECT_EQ(vm->anchor(), local(2024, 3, 29, 10, 15)); // from the 29th on, not back to the 31st
    // Two months back from 29 March in one step lands on 29 January; the 31st it began with is not
    // remembered.
    vm->shift(-2);
    EXPECT_EQ(vm->anchor(), local(2024, 1, 29, 10, 15));

    // Days and weeks across the change to summer time keep the time of day.
    vm->setPeriod(AnalyticsPeriod::day);
    // Returns to 31 January first, as the clock has not moved. Sixty days on from there is 31
    // March, the day summer time begins in Italy.
    vm->today();
    vm->shift(60);
    EXPECT_EQ(vm->anchor(), local(2024, 3, 31, 10, 15));
    vm->setPeriod(AnalyticsPeriod::week);
    vm->shift(-1);
    EXPECT_EQ(vm->anchor(), local(2024, 3, 24, 10, 15));

    // The chevrons run into the future without limit; such a period shows zeros.
    for (int i = 0; i < 600; ++i)
        vm->shift(1);
    EXPECT_EQ(vm->anchor(), local(2024, 3, 24, 10, 15).addDays(600 * 7));
    EXPECT_EQ(vm->hoursText(), QStringLiteral("0m"));
    EXPECT_EQ(vm->meetingCount(), 0);

    // "Oggi" comes back to now and keeps the period.
    clock.set(local(2024, 6, 5, 8).toUTC());
    vm->today();
    EXPECT_EQ(vm->anchor(), local(2024, 6, 5, 8));
    EXPECT_EQ(vm->period(), AnalyticsPeriod::week);
}

TEST_F(AnalyticsViewModelTest, WeekToMonthKeepsTheAnchor)
{
    // The week of 29 January to 4 February straddles two months.
    const auto vm = model(local(2024, 2, 2));
    // 2 February 2024 is a Friday, so its week starts at midnight on Monday 29 January.
    EXPECT_EQ(vm->range().start, local(2024, 1, 29, 0));
    // The month is taken from the anchor, 2 February, and not from the start of the week shown,
    // which would give January.
    vm->setPeriodName(QStringLiteral("month"));
    EXPECT_EQ(vm->rangeLabel(), QStringLiteral("Febbraio 2024"));
    EXPECT_EQ(vm->anchor(), local(2024, 2, 2));
    EXPECT_EQ(vm->hoursTitle(), QStringLiteral("Ore in incontro"));
    vm->setPeriodName(QStringLiteral("day"));
    EXPECT_EQ(vm->hoursTitle(), QStringLiteral("Incontri del giorno"));
    vm->setPeriodName(QStringLiteral("year")); // not a period: nothing changes
    EXPECT_EQ(vm->period(), AnalyticsPeriod::day);
}

TEST_F(AnalyticsViewModelTest, RecomputesWhenTheStorePublishes)
{
    // Made while the store is still empty, so whatever it shows later can only have come through
    // the store's signals or appear().
    const auto vm = model(local(2024, 3, 14));
    EXPECT_EQ(vm->meetingCount(), 0);
    QSignalSpy changed(vm.get(), &AnalyticsViewModel::changed);
    meeting(local(2024, 3, 12),
        90,
        QStringLiteral("Acme"),
        {QStringLiteral("- [ ] **Anna** – inviare")},
        {QStringLiteral("Sì")});
    // Reloads the meetings only. The model is not told anything directly, yet count and hours must
    // already be right on the next line.
    store.reload();
    EXPECT_EQ(vm->meetingCount(), 1);
    EXPECT_EQ(vm->hoursText(), QStringLiteral("1h 30m"));
    // The page's appearance brings the actions and decisions up to date.
    vm->appear();
    EXPECT_EQ(vm->openCount(), 1);
    EXPECT_EQ(vm->decisionCount(), 1);
    // One change at least for the reload and one for appear(); the exact number is left open
    // because several signals may be sent for one step.
    EXPECT_GE(changed.size(), 2);
    // A week has seven bins with Monday first, so index 1 is Tuesday 12 March. Its 90 minutes are
    // held as 1.5 hours and written as 1h 30m. The size is asserted because the next lines index
    // into the list.
    ASSERT_EQ(vm->bins().size(), 7);
    EXPECT_EQ(vm->bins()[1].value, 1.5);
    EXPECT_EQ(vm->binsForQml()[1].value<ChartBin>().valueText, QStringLiteral("1h 30m"));
}

namespace {

// A copy of the figures at one moment, so that two models can be compared in a single check. The
// defaulted comparison goes member by member; a figure added here must also be added to shown(),
// in the same order.
struct Shown {
    int meetings;
    int open;
    int closed;
    int decisions;
    QString hours;
    QList<AnalyticsBin> bins;
    QList<AnalyticsSlice> projects;
    QList<AnalyticsSlice> people;

    friend bool operator==(const Shown &, const Shown &) = default;
};

Shown shown(const AnalyticsViewModel &vm)
{
    return {vm.meetingCount(),
        vm.openCount(),
        vm.closedCount(),
        vm.decisionCount(),
        vm.hoursText(),
        vm.bins(),
        vm.projectSlices(),
        vm.peopleSlices()};
}

// The figures follow the store's row signals over the rows of the range alone; after each kind
// of change they are a page's made afresh. A range that holds more than the page works out at
// once gets its figures from a worker thread, the same, while the page keeps what it showed.
TEST_F(AnalyticsViewModelTest, FollowedFiguresMatchFreshOnesOnAndOffTheMainThread)
{
    // Two meetings in the week of the clock and, below, one in January that no range includes
    // until the last change goes back to its month.
    meeting(local(2024, 3, 12), 90, QStringLiteral("Acme"), {QStringLiteral("- [ ] **Anna** – inviare")}, {u"Sì"_qs});
    const QString other
        = meeting(local(2024, 3, 11), 30, {}, {QStringLiteral("- [ ] **Bruno** – chiamare")}, {u"Forse"_qs});
    meeting(local(2024, 1, 5), 60, QStringLiteral("Beta"), {QStringLiteral("- [x] **Anna** – vecchia")});
    load();
    // With the default limit this small library is worked out at once; with 0 a range holding rows
    // goes to the worker. The second pass starts from the store as the first left it, so its tick
    // undoes the earlier one.
    for (const qsizetype limit : {AnalyticsViewModel::defaultSyncLimit, qsizetype(0)}) {
        SCOPED_TRACE(limit);
        const auto vm = model(local(2024, 3, 14));
        vm->setSyncLimit(limit);
        // Figures from the worker arrive later and the old ones stay on show meanwhile, so
        // comparing before the model is idle could read the figures from before the change.
        const auto settled = [&] { return waitUntil([&] { return !vm->busy(); }); };
        // Looked up when the change runs and returned as a copy, because the changes before it may
        // have replaced the store's rows.
        const auto find = [&](const QString &id) {
            for (const Meeting &m : store.meetings())
                if (m.id == id)
                    return m;
            return Meeting();
        };
        const auto item = [&](const QString &part) {
            for (const ActionItem &action : store.actions())
                if (action.text.contains(part))
                    return action;
            return ActionItem();
        };
        // The order is part of the test: restore needs the meeting trashed just before, and the
        // last step moves by months because the one before it chose that period. The lambdas
        // return nothing, as ASSERT macros require; a failed one leaves only its own lambda.
        const std::pair<const char *, std::function<void()>> changes[] = {
            {"tick", [&] { ASSERT_TRUE(store.toggleAction(item(u"inviare"_qs))); }},
            {"owner", [&] { ASSERT_TRUE(store.setOwner(item(u"chiamare"_qs), u"Anna"_qs)); }},
            {"move", [&] { ASSERT_TRUE(store.assign(find(other), u"Acme"_qs)); }},
            {"trash", [&] { ASSERT_TRUE(store.trash(find(other))); }},
            {"restore",
                [&] {
                    const QList<Meeting> trashed = store.trashedMeetings();
                    ASSERT_EQ(trashed.size(), 1);
                    ASSERT_TRUE(store.restore(trashed.first()));
                }},
            {"a month", [&] { vm->setPeriodName(u"month"_qs); }},
            {"back a month", [&] { vm->shift(-2); }},
        };
        for (const auto &[name, change] : changes) {
            SCOPED_TRACE(name);
            change();
            ASSERT_TRUE(settled());
            // Keeps the default limit, so its figures are ready without waiting and serve as the
            // reference for both passes.
            AnalyticsViewModel fresh(store, clock, &ThemeManager::shared());
            fresh.setPeriodName(vm->periodName());
            // A new model opens on the clock's date, so it is stepped back until both ranges start
            // together. Only the last change needs it, going from March to January in two steps.
            // The loop goes backwards only, so a change that moved the page into the future would
            // not be matched.
            while (fresh.range().start > vm->range().start)
                fresh.shift(-1);
            EXPECT_EQ(shown(*vm), shown(fresh));
        }
    }
}

} // namespace
