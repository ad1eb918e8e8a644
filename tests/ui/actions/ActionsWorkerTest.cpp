#include "tests/ui/ModelMirror.h"
#include "tests/ui/actions/ActionsFixture.h"
#include "ui/actions/ActionsAhead.h"

#include <QDeadlineTimer>
#include <QSignalSpy>

#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace {

struct LayoutCase {
    const char *name;
    std::function<void(ActionsViewModel &)> set;
};

const QList<LayoutCase> &layouts()
{
    static const QList<LayoutCase> all = {
        {"buckets", [](ActionsViewModel &) {}},
        {"by project", [](ActionsViewModel &vm) { vm.setByProject(true); }},
        {"done", [](ActionsViewModel &vm) { vm.setShowDone(true); }},
        {"mine", [](ActionsViewModel &vm) { vm.setQuick(ActionsViewModel::QuickFilter::mine); }},
        {"waiting by project",
            [](ActionsViewModel &vm) {
                vm.setByProject(true);
                vm.setStateFilter(ActionState::waiting);
            }},
        {"no due", [](ActionsViewModel &vm) { vm.setQuick(ActionsViewModel::QuickFilter::noDue); }},
    };
    return all;
}

// Every list goes to a worker, more actions than the top rows a page shows at once: thirty
// meetings of four actions in three projects (one without), due from the last week of February
// to the next week, the user's, Anna's, waiting, and done ones.
class ActionsWorkerTest : public ActionsFixture
{
protected:
    void SetUp() override
    {
        ActionsFixture::SetUp();
        m_before = ActionsViewModel::setOffThreadFromForTests(0);
        library();
    }
    void library()
    {
        QDir(root).removeRecursively();
        meetings.clear();
        const QString projects[] = {QStringLiteral("Acme"), QStringLiteral("beta"), QString()};
        for (int n = 1; n <= 30; ++n) {
            const QString id = QStringLiteral("2026-02-%1_09-00-00").arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
            if (QDir(root + QLatin1Char('/') + id).exists())
                continue;
            meetings.append(id);
            const QString notes = QStringLiteral("# Riunione %1\n"
                                                 "- [ ] **Marco** — Compito %1.1 📅 2026-03-0%2\n"
                                                 "- [ ] Compito %1.2 ⏳\n"
                                                 "- [x] Compito %1.3\n"
                                                 "- [ ] **Anna** — Compito %1.4 📅 2026-02-2%3\n")
                                      .arg(n)
                                      .arg(n % 9 + 1)
                                      .arg(n % 9);
            meeting(id, QStringLiteral("Riunione %1").arg(n), notes, {}, projects[n % 3]);
        }
        reload();
    }
    void TearDown() override
    {
        ActionsViewModel::setOffThreadFromForTests(m_before);
        ActionsFixture::TearDown();
    }

    // Until the page's worker is done; false after ten seconds.
    static bool settle(ActionsViewModel &vm)
    {
        const QDeadlineTimer deadline(10000);
        while (vm.busy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return !vm.busy();
    }

    // What the page shows and counts.
    static auto state(ActionsViewModel &vm)
    {
        return std::tuple(vm.rows()->rows(),
            vm.openCount(),
            vm.doneCount(),
            vm.mineCount(),
            vm.shownCount(),
            vm.statesInUse(),
            vm.emptyText());
    }

    // The same of a page that derives everything at once.
    auto atOnce(const LayoutCase &layout)
    {
        const qsizetype before = ActionsViewModel::setOffThreadFromForTests(std::numeric_limits<qsizetype>::max());
        ActionsViewModel other(store.get(), profile.get());
        layout.set(other);
        EXPECT_FALSE(other.busy());
        auto out = state(other);
        ActionsViewModel::setOffThreadFromForTests(before);
        return out;
    }

    // Each way the store changes the list of actions.
    std::vector<std::pair<const char *, std::function<void()>>> changes()
    {
        return {
            {"tick", [&] { ASSERT_TRUE(store->toggleAction(*action(QStringLiteral("Compito 7.1")))); }},
            {"due date",
                [&] {
                    ASSERT_TRUE(store->setDueDate(*action(QStringLiteral("Compito 9.2")),
                        QDateTime(QDate(2026, 2, 27), QTime(0, 0), Qt::LocalTime),
                        false));
                }},
            {"owner",
                [&] { ASSERT_TRUE(store->setOwner(*action(QStringLiteral("Compito 4.2")), QStringLiteral("Mark"))); }},
            {"edit with a new row",
                [&] {
                    writeFile(root + QLatin1Char('/') + meetings.at(4) + QStringLiteral("/notes.md"),
                        "# Riunione\n- [ ] Nuova riga in cima 📅 2026-02-26\n- [ ] **Marco** — Compito nuovo\n");
                    store->reload();
                }},
            {"add by hand",
                [&] {
                    ASSERT_TRUE(store->addManualAction(QStringLiteral("Spedire il pacco"),
                        find(meetings.at(2)),
                        std::nullopt,
                        std::nullopt,
                        false));
                }},
            {"delete", [&] { ASSERT_TRUE(store->deleteAction(*action(QStringLiteral("Compito 12.4")))); }},
            {"move to a project", [&] { ASSERT_TRUE(store->assign(find(meetings.at(3)), QStringLiteral("Acme"))); }},
            {"trash", [&] { ASSERT_TRUE(store->trash(find(meetings.at(10)))); }},
        };
    }

    Meeting find(const QString &id) const
    {
        for (const Meeting &m : store->meetings())
            if (m.id == id)
                return m;
        return Meeting();
    }

    QStringList meetings;

private:
    qsizetype m_before = 0;
};

// The rows a worker makes are those made at once, under every layout and filter, whether the
// view was chosen before the worker read the list or after.
TEST_F(ActionsWorkerTest, WorkerRowsAreTheRowsMadeAtOnce)
{
    for (const LayoutCase &layout : layouts()) {
        SCOPED_TRACE(layout.name);
        ActionsViewModel &early = makePage();
        layout.set(early);
        ASSERT_TRUE(settle(early));
        EXPECT_EQ(state(early), atOnce(layout));

        ActionsViewModel &late = makePage();
        ASSERT_TRUE(settle(late));
        layout.set(late);
        ASSERT_TRUE(settle(late));
        EXPECT_EQ(state(late), atOnce(layout));
    }
}

// A long list shows its top rows at once, its headers counting the whole of each group; the rest
// comes after them, inserted, so a view keeps the rows it has drawn.
TEST_F(ActionsWorkerTest, TheTopRowsComeAtOnceAndTheRestIsInsertedAfterThem)
{
    for (const LayoutCase &layout : layouts()) {
        SCOPED_TRACE(layout.name);
        const auto whole = std::get<0>(atOnce(layout));
        ActionsViewModel &vm = makePage();
        if (layout.name != std::string_view("buckets")) {
            // A new view of a page that has its list.
            ASSERT_TRUE(settle(vm));
            layout.set(vm);
        }
        ASSERT_TRUE(vm.busy());
        const QList<ActionsListRow> first = vm.rows()->rows();
        if (whole.size() > 60) {
            ASSERT_GT(first.size(), 20);
            ASSERT_LT(first.size(), whole.size());
        }
        EXPECT_EQ(first, whole.mid(0, first.size()));
        QSignalSpy resets(vm.rows(), &QAbstractItemModel::modelReset);
        ModelMirror keys(vm.rows(), ActionsListModel::KeyRole);
        ModelMirror counts(vm.rows(), ActionsListModel::CountRole);
        ASSERT_TRUE(settle(vm));
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(vm.rows()->rows(), whole);
        EXPECT_EQ(keys.rows(), keys.actual());
        EXPECT_EQ(counts.rows(), counts.actual());
    }
}

// A change the store publishes while a worker reads the list, or groups it, is not lost: once
// the worker is done the page is the one a fresh page shows, and what its signals told a view is
// what it holds.
TEST_F(ActionsWorkerTest, AChangeWhileAWorkerIsBusyIsNotLost)
{
    for (const LayoutCase &layout : layouts()) {
        SCOPED_TRACE(layout.name);
        for (const auto &[name, change] : changes()) {
            SCOPED_TRACE(name);
            for (const bool reading : {true, false}) {
                SCOPED_TRACE(reading ? "while the list is read" : "while it is grouped");
                library();
                ActionsViewModel &vm = makePage();
                if (!reading) {
                    ASSERT_TRUE(settle(vm));
                }
                layout.set(vm);
                if (!vm.busy()) {
                    // The view it has: asked for again.
                    vm.setByProject(!vm.byProject());
                    vm.setByProject(!vm.byProject());
                }
                ModelMirror keys(vm.rows(), ActionsListModel::KeyRole);
                ModelMirror texts(vm.rows(), ActionsListModel::ActionRole);
                ASSERT_TRUE(vm.busy());
                change();
                ASSERT_TRUE(settle(vm));
                EXPECT_EQ(state(vm), atOnce(layout));
                EXPECT_EQ(keys.rows(), keys.actual());
                EXPECT_EQ(texts.rows(), texts.actual());
            }
        }
    }
}

// A page opens with first rows worked out ahead for the list as it is: before any change they
// are the rows a pass over the list gives, and after one a new page opens with the rows of the
// new list, never the old ones (whose positions name other actions by then).
TEST_F(ActionsWorkerTest, APageOpensWithTheRowsOfTheListAsItIsNow)
{
    const QDate today = Clock::shared().now().toLocalTime().date();
    ActionsViewModel::prepareOpening(*store);
    const auto worked = [&] { return ActionsViewModel::opening(*store).current(today).has_value(); };
    auto all = changes();
    all.insert(all.begin(), {"none", [] {}});
    for (const auto &[name, change] : all) {
        SCOPED_TRACE(name);
        library();
        ASSERT_TRUE(waitUntil(worked));
        change();
        const auto whole = atOnce(layouts().first());
        ActionsViewModel &vm = makePage();
        const QList<ActionsListRow> first = vm.rows()->rows();
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(first, std::get<0>(whole).mid(0, first.size()));
        EXPECT_EQ(vm.openCount(), std::get<1>(whole));
        EXPECT_EQ(vm.doneCount(), std::get<2>(whole));
        EXPECT_EQ(vm.statesInUse(), std::get<5>(whole));
        ASSERT_TRUE(settle(vm));
    }
}

} // namespace
