/*
 * Drives the decisions page's view model over a real store and a library on disk: a test writes
 * meeting folders, reloads the store, makes a page and reads its rows back as text. The clock
 * stands at 30 June 2025, 12:00, so with the limit of 90 days a meeting from before 1 April,
 * 12:00, counts as older unless the test sets another time. The last three tests take a page that
 * went through changes or a worker and compare it with one made afresh from the same store, which
 * serves as the reference.
 */
#include "ui/actions/DecisionsViewModel.h"

#include "tests/ui/ModelMirror.h"
#include "tests/ui/actions/DecisionsFixture.h"
#include "ui/theme/FolderColor.h"

#include <QAbstractItemModelTester>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace {

// Makes the pages under test and turns their rows into short strings, so that a whole page can be
// compared in one expectation.
class DecisionsViewModelTest : public DecisionsFixture
{
protected:
    // A new page comes with one tester on its rows and one on its project choices. In Fatal mode a
    // wrong index or a badly announced change ends the process on the spot, so a test can fail
    // here without reaching its own expectations. The fixture owns the testers: a second call in
    // one test moves them to the newer page.
    std::unique_ptr<DecisionsViewModel> page()
    {
        auto model = std::make_unique<DecisionsViewModel>(*store, clock);
        m_rowsTester = std::make_unique<QAbstractItemModelTester>(model->rows(),
            QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_choicesTester = std::make_unique<QAbstractItemModelTester>(model->projects(),
            QAbstractItemModelTester::FailureReportingMode::Fatal);
        return model;
    }
    void TearDown() override
    {
        // The testers go before the base class drops the store. The page they watched was a local
        // of the test body and is already gone.
        m_rowsTester.reset();
        m_choicesTester.reset();
        DecisionsFixture::TearDown();
    }

    // The page as text: "M:<month>" for a header, "C:<id>:<decisions joined by |>" for a card.
    static QStringList shape(const DecisionsViewModel &model)
    {
        QStringList out;
        // The cast only serves reading: it lets a const page hand out its rows model. One meeting
        // gives one card, its decisions joined in the order the row holds them.
        for (const DecisionRowsModel::Row &row : const_cast<DecisionsViewModel &>(model).rows()->rows())
            out.append(row.isMonth ? QString(u"M:"_qs + row.month)
                                   : QString(u"C:"_qs + row.meetingID + u':' + row.decisions.join(u'|')));
        return out;
    }
    static QStringList choiceLabels(DecisionsViewModel &model)
    {
        QStringList out;
        for (const ProjectChoicesModel::Choice &c : model.projects()->choices())
            out.append(c.label);
        return out;
    }

    std::unique_ptr<QAbstractItemModelTester> m_rowsTester;
    std::unique_ptr<QAbstractItemModelTester> m_choicesTester;
};

TEST_F(DecisionsViewModelTest, WithoutDecisionsOnlyTheEmptyTextShowsEvenWithManyProjects)
{
    projects({u"Alfa"_qs, u"Beta"_qs, u"Gamma"_qs});
    // The note has its "Decisioni" heading with no bullet under it, so the meeting is in the
    // library and in a project but brings no decision.
    meeting(u"2025-06-20_10-00-00"_qs, {}, u"Alfa"_qs);
    reload();
    auto model = page();

    EXPECT_FALSE(model->hasDecisions());
    EXPECT_EQ(model->rows()->rowCount(), 0);
    // No button either: a meeting without decisions is not counted as something older to show.
    EXPECT_FALSE(model->showOlderButton());
}

TEST_F(DecisionsViewModelTest, TheFilterPillNeedsTwoProjects)
{
    // The meeting is in no project, so the pill depends on the number of projects in the store and
    // not on those the cards belong to.
    meeting(u"2025-06-20_10-00-00"_qs, {u"Una"_qs});
    projects({u"Alfa"_qs});
    reload();
    auto model = page();
    EXPECT_TRUE(model->hasDecisions());
    EXPECT_FALSE(model->showFilter());

    // The second project is created with the page already made and with no reload: the page reads
    // or follows the store's projects as they are now.
    projects({u"Beta"_qs});
    EXPECT_TRUE(model->showFilter());
}

TEST_F(DecisionsViewModelTest, OlderMeetingsWaitBehindTheButtonCountedByMeeting)
{
    // All three meetings lie before 1 April 2025, the limit for this clock, so the page opens with
    // nothing to show although it has decisions.
    meeting(u"2025-01-10_10-00-00"_qs, {u"Prima"_qs, u"Seconda"_qs});
    meeting(u"2025-01-20_10-00-00"_qs, {u"Terza"_qs});
    meeting(u"2024-12-05_10-00-00"_qs, {u"Quarta"_qs});
    reload();
    auto model = page();

    EXPECT_TRUE(model->nothingToShow());
    EXPECT_TRUE(model->showOlderButton());
    EXPECT_EQ(model->olderCount(), 3); // meetings, not the four decisions
    EXPECT_TRUE(shape(*model).isEmpty());

    model->showOlder();
    EXPECT_FALSE(model->showOlderButton());
    EXPECT_FALSE(model->nothingToShow());
    // Months run from the newest to the oldest, and so do the meetings within one: 20 January
    // stands above 10 January. The header appears once for the two January cards.
    EXPECT_EQ(shape(*model),
        QStringList({u"M:Gennaio 2025"_qs,
            u"C:2025-01-20_10-00-00:Terza"_qs,
            u"C:2025-01-10_10-00-00:Prima|Seconda"_qs,
            u"M:Dicembre 2024"_qs,
            u"C:2024-12-05_10-00-00:Quarta"_qs}));
}

// Pins the edge of the recent span: a meeting exactly 90 days old is still in it. For 1 March the
// limit falls on 30 May, at the meeting's own time of day.
TEST_F(DecisionsViewModelTest, NinetyDaysToTheSecondIsRecentOneSecondMoreIsOlder)
{
    const QString id = u"2025-03-01_09-30-00"_qs;
    meeting(id, {u"Al limite"_qs});
    reload();
    // The times below are built from the date the store gives, so the comparison is exact to the
    // second and does not depend on parsing the id again here.
    const QDateTime date = store->meetings().first().date;

    const struct {
        QDateTime now;
        bool recent;
    } cases[] = {
        {date.addDays(90), true},
        {date.addDays(90).addSecs(1), false},
    };
    // The clock is set before the page is made, so its first rows are already split at the new
    // time. At the limit the older count is 0 and the card shows; one second later the count is 1
    // and nothing shows.
    for (const auto &c : cases) {
        clock.set(c.now);
        auto model = page();
        EXPECT_EQ(model->nothingToShow(), !c.recent) << c.now.toString().toStdString();
        EXPECT_EQ(model->olderCount(), c.recent ? 0 : 1);
    }
}

TEST_F(DecisionsViewModelTest, AProjectWithoutDecisionsShowsTheTextAndNoButtonEvenWithEverything)
{
    // "Vuoto" exists only as a project in the store; no meeting names it.
    projects({u"Alfa"_qs, u"Vuoto"_qs});
    meeting(u"2025-06-20_10-00-00"_qs, {u"Recente"_qs}, u"Alfa"_qs);
    meeting(u"2024-06-20_10-00-00"_qs, {u"Vecchia"_qs}, u"Alfa"_qs);
    reload();
    auto model = page();
    EXPECT_EQ(model->olderCount(), 1);

    // The one older meeting belongs to "Alfa", so choosing "Vuoto" takes the button away as well:
    // the button counts within the chosen project. The filter pill has to stay, or there would be
    // no way back.
    model->setFolderText(u"Vuoto"_qs);
    EXPECT_TRUE(model->showFilter());
    EXPECT_TRUE(model->nothingToShow());
    EXPECT_FALSE(model->showOlderButton());

    // Asking for the older ones works while the button is hidden and is remembered, though it
    // brings no row to this project.
    model->showOlder();
    EXPECT_TRUE(model->nothingToShow());
    // Clearing the filter keeps showAll.
    model->clearFilter();
    EXPECT_TRUE(model->showAll());
    // Two headers and two cards: June 2025 and June 2024 are different months, since the label
    // carries the year.
    EXPECT_EQ(shape(*model).size(), 4);
}

TEST_F(DecisionsViewModelTest, CardsFollowNoteOrderAndMonthsNewestMeetingFirst)
{
    projects({u"Alfa"_qs, u"Beta"_qs});
    // Written in an order that is not the one expected, so that the rows cannot come out right
    // just by following the calls.
    meeting(u"2025-06-03_10-00-00"_qs, {u"Uno"_qs, u"Due"_qs, u"Tre"_qs}, u"Alfa"_qs, u"Kickoff"_qs);
    meeting(u"2025-06-18_10-00-00"_qs, {u"Quattro"_qs}, u"Beta"_qs);
    meeting(u"2025-05-28_10-00-00"_qs, {u"Cinque"_qs});
    reload();
    auto model = page();

    EXPECT_EQ(shape(*model),
        QStringList({u"M:Giugno 2025"_qs,
            u"C:2025-06-18_10-00-00:Quattro"_qs,
            u"C:2025-06-03_10-00-00:Uno|Due|Tre"_qs,
            u"M:Maggio 2025"_qs,
            u"C:2025-05-28_10-00-00:Cinque"_qs}));
    // The indexes count the headers too: 0 is June, 1 the meeting of 18 June, 2 that of 3 June, 3
    // is May and 4 the meeting of 28 May.
    const QList<DecisionRowsModel::Row> &rows = model->rows()->rows();
    EXPECT_EQ(rows[2].title, u"Kickoff"_qs);
    EXPECT_EQ(rows[2].dateText, u"3 giu 2025"_qs);
    EXPECT_EQ(rows[2].folderName, u"Alfa"_qs);
    EXPECT_TRUE(rows[4].folderName.isEmpty()); // no chip

    // Choosing a project narrows the cards and keeps the rest.
    model->setFolderText(u"Alfa"_qs);
    // The May header goes with its only card: a month is listed only while a card stands under it.
    EXPECT_EQ(shape(*model), QStringList({u"M:Giugno 2025"_qs, u"C:2025-06-03_10-00-00:Uno|Due|Tre"_qs}));
}

TEST_F(DecisionsViewModelTest, KnownColoursTintTheProjectElseTheAccentDoes)
{
    projects({u"Blu"_qs, u"Strano"_qs, u"Senza"_qs});
    ASSERT_TRUE(store->setFolderColor(u"Blu"_qs, u"verde"_qs));
    // The store takes a colour the page has no tint for and reports success, so it is the page
    // that has to fall back to the accent.
    ASSERT_TRUE(store->setFolderColor(u"Strano"_qs, u"fucsia"_qs));
    meeting(u"2025-06-20_10-00-00"_qs, {u"A"_qs}, u"Blu"_qs);
    meeting(u"2025-06-19_10-00-00"_qs, {u"B"_qs}, u"Strano"_qs);
    meeting(u"2025-06-18_10-00-00"_qs, {u"C"_qs}, u"Senza"_qs);
    reload();
    auto model = page();

    const QList<DecisionRowsModel::Row> &rows = model->rows()->rows();
    // One header and three cards, newest first: "Blu" at 1, "Strano" at 2, "Senza" at 3. The
    // assertion stops the test before a shorter list is indexed.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[1].hasFolderColor);
    EXPECT_EQ(rows[1].folderColor, color(FolderColor::Verde));
    EXPECT_FALSE(rows[2].hasFolderColor); // unknown value
    EXPECT_FALSE(rows[3].hasFolderColor); // no entry

    // The same rule has to hold in three places: the cards above, the chosen project's own flag
    // and its entry in the list of choices.
    for (const QString &project : {u"Blu"_qs, u"Strano"_qs}) {
        model->setFolderText(project);
        EXPECT_EQ(model->folderHasColor(), project == u"Blu"_qs);
        for (const ProjectChoicesModel::Choice &c : model->projects()->choices())
            if (c.project == project) {
                EXPECT_TRUE(c.selected);
                EXPECT_EQ(c.hasColor, project == u"Blu"_qs);
            }
    }
}

// The search ignores case, accents and blanks at both ends, and finds the text inside a name, not
// only at its start. Results keep the order of the names passed in; they are not sorted by how
// well they match.
TEST_F(DecisionsViewModelTest, TheProjectSearchFoldsAndKeepsTheStoreOrder)
{
    const QStringList names = {u"Café Milano"_qs, u"Roma"_qs, u"Milanese"_qs};
    EXPECT_EQ(DecisionsViewModel::matchingProjects(names, u"cafe"_qs), QStringList({u"Café Milano"_qs}));
    EXPECT_EQ(DecisionsViewModel::matchingProjects(names, u"MILANO"_qs), QStringList({u"Café Milano"_qs}));
    // Trimmed to "milan", which both names contain; "Milanese" does not contain "milano", so the
    // query above left it out.
    EXPECT_EQ(DecisionsViewModel::matchingProjects(names, u" \tmilan\t "_qs),
        QStringList({u"Café Milano"_qs, u"Milanese"_qs}));
    // A query of blanks trims to nothing and filters nothing out.
    EXPECT_EQ(DecisionsViewModel::matchingProjects(names, u"   "_qs), names);
    EXPECT_TRUE(DecisionsViewModel::matchingProjects(names, u"torino"_qs).isEmpty());

    projects(names);
    meeting(u"2025-06-20_10-00-00"_qs, {u"A"_qs});
    reload();
    auto model = page();
    model->setShowPicker(true);
    model->setPickerQuery(u"torino"_qs);
    // The entry for all projects is not subject to the query, so it is still offered when no
    // project matches.
    EXPECT_EQ(choiceLabels(*model), QStringList({u"Tutti i progetti"_qs}));

    model->setPickerQuery(u"roma"_qs);
    // Choosing sets the filter, closes the popover and empties the query in one step, so the next
    // opening starts from the full list.
    model->choose(u"Roma"_qs);
    EXPECT_EQ(model->folderText(), u"Roma"_qs);
    EXPECT_FALSE(model->showPicker());
    EXPECT_TRUE(model->pickerQuery().isEmpty());

    // "All projects" clears the filter, closes the popover and empties the query.
    model->setShowPicker(true);
    model->setPickerQuery(u"mil"_qs);
    // A null string stands for all projects.
    model->choose(QString());
    EXPECT_FALSE(model->hasFolder());
    EXPECT_FALSE(model->showPicker());
    EXPECT_TRUE(model->pickerQuery().isEmpty());
    // The first entry is the one for all projects, and it is marked while no filter is set.
    EXPECT_EQ(model->projects()->choices().first().selected, true);
}

TEST_F(DecisionsViewModelTest, MonthLabelsAreCapitalisedInBothLanguages)
{
    meeting(u"2025-01-15_10-00-00"_qs, {u"A"_qs});
    // On 1 February the meeting of 15 January is 17 days old, so its header shows without asking
    // for the older ones.
    clock.set(QDateTime(QDate(2025, 2, 1), QTime(9, 0)));
    for (const auto &[locale, label] :
        {std::pair{u"it_IT"_qs, u"Gennaio 2025"_qs}, {u"en_US"_qs, u"January 2025"_qs}}) {
        // The locale comes before the reload and the page because the label is compared as
        // finished text. Italian writes its months in small letters, so "gennaio" needs the
        // capital put on; "January" already has it.
        DateText::setLocaleForTests(locale);
        reload();
        auto model = page();
        ASSERT_FALSE(model->rows()->rows().isEmpty());
        EXPECT_EQ(model->rows()->rows().first().month, label);
    }
}

TEST_F(DecisionsViewModelTest, ANewDecisionInTheStoreReachesThePage)
{
    meeting(u"2025-06-20_10-00-00"_qs, {u"Prima"_qs});
    reload();
    auto model = page();
    EXPECT_EQ(shape(*model).size(), 2);

    meeting(u"2025-06-25_10-00-00"_qs, {u"Nuova"_qs});
    // Only the list of meetings is read again here; the decisions wait for the page to appear.
    store->reload();
    model->appeared(); // the page's appearance rebuilds the decisions
    EXPECT_EQ(shape(*model),
        QStringList({u"M:Giugno 2025"_qs, u"C:2025-06-25_10-00-00:Nuova"_qs, u"C:2025-06-20_10-00-00:Prima"_qs}));
}

// The page follows the store's row signals; after each kind of change its rows are those of a
// page made afresh, and what its signals told a view (the mirrors) is what it holds.
TEST_F(DecisionsViewModelTest, PatchedRowsMatchAFreshPageAfterEveryKindOfChange)
{
    // Changes run one after the other on the same page and store, so a patch that leaves a wrong
    // row behind spoils the later comparisons too.
    projects({u"Alfa"_qs, u"Beta"_qs});
    meeting(u"2025-06-20_10-00-00"_qs, {u"Si parte a luglio"_qs}, u"Alfa"_qs, u"Kickoff"_qs);
    meeting(u"2025-06-10_10-00-00"_qs, {u"Budget approvato"_qs, u"Fornitore scelto"_qs}, u"Beta"_qs);
    meeting(u"2025-05-02_10-00-00"_qs, {u"Nessun rinvio"_qs});
    meeting(u"2024-11-02_10-00-00"_qs, {u"Vecchia"_qs}, u"Alfa"_qs);
    store->reload();
    auto model = page();
    // The mirrors are attached before the first change, one for each role compared, and then hear
    // the signals of the whole run.
    ModelMirror cards(model->rows(), DecisionRowsModel::MeetingIDRole);
    ModelMirror months(model->rows(), DecisionRowsModel::MonthRole);
    ModelMirror texts(model->rows(), DecisionRowsModel::DecisionsRole);
    // What to do to a fresh page so that it has the filter and the older ones as the patched page
    // has them. A change that alters either must replace it, or the two pages would differ for a
    // reason that is not a fault in the patching.
    std::function<void(DecisionsViewModel &)> state = [](DecisionsViewModel &) {};
    // Returns a copy, which stays valid while the store alters its own list.
    const auto find = [&](const QString &id) {
        for (const Meeting &m : store->meetings())
            if (m.id == id)
                return m;
        return Meeting();
    };
    // The order matters: "restore" expects exactly the one meeting that "trash" put away, and the
    // last change moves the meeting that "a new meeting" wrote.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"appeared", [&] { model->appeared(); }},
        {"a project chosen",
            [&] {
                state = [](DecisionsViewModel &m) { m.setFolderText(u"Beta"_qs); };
                state(*model);
            }},
        {"the filter cleared",
            [&] {
                state = [](DecisionsViewModel &) {};
                model->clearFilter();
            }},
        {"the older ones",
            [&] {
                state = [](DecisionsViewModel &m) { m.setShowAll(true); };
                model->showOlder();
            }},
        {"rename", [&] { ASSERT_TRUE(store->rename(find(u"2025-06-10_10-00-00"_qs), u"Budget"_qs)); }},
        {"move", [&] { ASSERT_TRUE(store->assign(find(u"2025-05-02_10-00-00"_qs), u"Alfa"_qs)); }},
        {"edit",
            [&] {
                // The project is given again because the helper writes "meta.json" along with the
                // note.
                meeting(u"2025-06-10_10-00-00"_qs, {u"Budget approvato"_qs, u"Fornitore cambiato"_qs}, u"Beta"_qs);
                store->reload();
                model->appeared();
            }},
        {"trash", [&] { ASSERT_TRUE(store->trash(find(u"2025-06-20_10-00-00"_qs))); }},
        {"restore",
            [&] {
                const QList<Meeting> trashed = store->trashedMeetings();
                ASSERT_EQ(trashed.size(), 1);
                ASSERT_TRUE(store->restore(trashed.first()));
            }},
        {"a new meeting",
            [&] {
                meeting(u"2025-06-25_10-00-00"_qs, {u"Nuova"_qs}, u"Beta"_qs);
                store->reload();
                model->appeared();
            }},
        {"only one project's, after a change",
            [&] {
                state = [](DecisionsViewModel &m) {
                    m.setShowAll(true);
                    m.setFolderText(u"Alfa"_qs);
                };
                state(*model);
                // With "Alfa" chosen, a meeting comes in from "Beta": the page has to insert a
                // card for a meeting it was leaving out.
                ASSERT_TRUE(store->assign(find(u"2025-06-25_10-00-00"_qs), u"Alfa"_qs));
            }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        // Made directly and not through page(), which would take the testers away from the patched
        // page.
        DecisionsViewModel fresh(*store, clock);
        state(fresh);
        EXPECT_EQ(model->rows()->rows(), fresh.rows()->rows());
        EXPECT_EQ(model->olderCount(), fresh.olderCount());
        EXPECT_EQ(model->nothingToShow(), fresh.nothingToShow());
        for (const ModelMirror *mirror : {&cards, &months, &texts})
            EXPECT_EQ(mirror->rows(), mirror->actual());
    }
}

// Every decision of a big library comes from a worker: the first rows at once, the rest inserted
// after them with no reset, and a change made before the worker's list is taken in is not lost.
TEST_F(DecisionsViewModelTest, EveryDecisionFromAWorkerEqualsAFreshPageAfterAChangeMeanwhile)
{
    projects({u"Alfa"_qs, u"Beta"_qs});
    const QDate first(2025, 6, 28);
    QStringList ids;
    // Meetings go back from 28 June 2025 in steps of five days to 29 May 2024. The first 18, down
    // to 4 April, are recent and the other 62 older; every third one, 27 in all, is in "Alfa".
    // Their ids are kept so that a change can pick a meeting by its place in the list.
    for (int i = 0; i < 80; ++i) {
        const QString id = QDateTime(first.addDays(-5 * i), QTime(10, 0)).toString(u"yyyy-MM-dd_HH-mm-ss"_qs);
        ids.append(id);
        meeting(id, {u"Decisione %1"_qs.arg(i), u"Altra %1"_qs.arg(i)}, i % 3 == 0 ? u"Alfa"_qs : QString());
    }
    reload();
    const auto find = [&](const QString &id) {
        for (const Meeting &m : store->meetings())
            if (m.id == id)
                return m;
        return Meeting();
    };
    // Each round starts by showing everything, so that is the fresh page's default state; it is
    // set back at the end of a round because two of the changes replace it.
    std::function<void(DecisionsViewModel &)> state = [](DecisionsViewModel &m) { m.setShowAll(true); };
    // Unlike the page, the store is not renewed between rounds: what one change did is still there
    // in the next.
    const std::pair<const char *, std::function<void(DecisionsViewModel &)>> changes[] = {
        {"none", [](DecisionsViewModel &) {}},
        {"a first row renamed", [&](auto &) { ASSERT_TRUE(store->rename(find(ids.at(1)), u"Budget"_qs)); }},
        {"a later row renamed", [&](auto &) { ASSERT_TRUE(store->rename(find(ids.at(70)), u"Tardi"_qs)); }},
        {"moved to a project", [&](auto &) { ASSERT_TRUE(store->assign(find(ids.at(60)), u"Beta"_qs)); }},
        {"decisions edited",
            [&](auto &) {
                meeting(ids.at(65), {u"Cambiata"_qs});
                reload();
            }},
        {"trashed", [&](auto &) { ASSERT_TRUE(store->trash(find(ids.at(2)))); }},
        {"a new meeting",
            [&](auto &) {
                meeting(u"2025-06-29_10-00-00"_qs, {u"Nuova"_qs}, u"Beta"_qs);
                reload();
            }},
        {"a project chosen",
            [&](DecisionsViewModel &m) {
                state = [](DecisionsViewModel &page) {
                    page.setShowAll(true);
                    page.setFolderText(u"Alfa"_qs);
                };
                m.setFolderText(u"Alfa"_qs);
            }},
        {"back to the recent ones",
            [&](DecisionsViewModel &m) {
                // Here the worker's list answers a request that no longer holds, and the older
                // rows must not come back with it.
                state = [](DecisionsViewModel &) {};
                m.setShowAll(false);
            }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        // With the threshold at 0 even this library goes to a worker. The setting is shared by all
        // pages, so the old value is kept and put back below.
        const qsizetype before = DecisionsViewModel::setOffThreadFromForTests(0);
        auto model = page();
        model->setShowAll(true);
        // Without a worker under way the change would not fall in the middle, and the round would
        // prove nothing.
        ASSERT_TRUE(model->busy());
        ASSERT_FALSE(model->nothingToShow());
        // Seven month headers and 41 cards fill the first 48 rows, down to the meeting at index
        // 40. So indexes 1 and 2 are rows already shown, while 60, 65 and 70 are still to come.
        EXPECT_EQ(model->rows()->rowCount(), 48);
        ModelMirror cards(model->rows(), DecisionRowsModel::MeetingIDRole);
        ModelMirror texts(model->rows(), DecisionRowsModel::DecisionsRole);
        // The spy starts after the first rows are in, so it counts only what the change and the
        // worker's list do.
        QSignalSpy resets(model->rows(), &QAbstractItemModel::modelReset);
        change(*model);
        // The test's own code first runs the event loop here, after the change has been made.
        QTRY_VERIFY(!model->busy());
        // Put back before the fresh page is made: that one is compared without waiting, so it must
        // build its rows at once.
        DecisionsViewModel::setOffThreadFromForTests(before);

        DecisionsViewModel fresh(*store, clock);
        state(fresh);
        EXPECT_EQ(model->rows()->rows(), fresh.rows()->rows());
        EXPECT_EQ(model->olderCount(), fresh.olderCount());
        EXPECT_EQ(model->nothingToShow(), fresh.nothingToShow());
        EXPECT_EQ(resets.count(), 0);
        for (const ModelMirror *mirror : {&cards, &texts})
            EXPECT_EQ(mirror->rows(), mirror->actual());
        state = [](DecisionsViewModel &m) { m.setShowAll(true); };
    }
}

// Requests that come faster than a pass (filter changes while the shared pool is busy) leave one
// pass of the latest request, not one pass each queued behind the others.
TEST_F(DecisionsViewModelTest, RequestsFasterThanAPassLeaveOnePassOfTheLatest)
{
    projects({u"Alfa"_qs, u"Beta"_qs});
    for (int i = 0; i < 80; ++i)
        meeting(QDateTime(QDate(2025, 6, 28).addDays(-5 * i), QTime(10, 0)).toString(u"yyyy-MM-dd_HH-mm-ss"_qs),
            {u"Decisione %1"_qs.arg(i)},
            i % 3 == 0 ? u"Alfa"_qs : QString());
    reload();
    // Set before the page exists, so that its requests go to the pool that is about to be blocked.
    const qsizetype before = DecisionsViewModel::setOffThreadFromForTests(0);
    // Every thread of the shared pool held until the requests are made.
    QThreadPool &pool = *QThreadPool::globalInstance();
    QSemaphore started;
    QSemaphore release;
    // One task for each thread the pool may run. Each reports that it has started and then sleeps,
    // so a pass requested later can only queue.
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        pool.start([&] {
            started.release();
            release.acquire();
        });
    // Waits until the tasks really hold their threads; otherwise a pass could still slip in first.
    // From here to the release only EXPECT is used: an ASSERT leaving the test early would strand
    // the tasks, which refer to semaphores on this stack.
    started.acquire(pool.maxThreadCount());
    const quint64 passes = DecisionsViewModel::workerPassesForTests();
    auto model = page();
    model->setShowAll(true);
    for (int i = 0; i < 50; ++i)
        model->setFolderText(i % 2 == 0 ? u"Alfa"_qs : QString());
    // The loop ends on i = 49 with the filter cleared, so this is a real change and the latest
    // request.
    model->setFolderText(u"Alfa"_qs);
    EXPECT_TRUE(model->busy());
    release.release(pool.maxThreadCount());
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    // The counter is shared by all pages, hence the difference. Showing everything and 51 filter
    // calls end in a single pass.
    EXPECT_EQ(DecisionsViewModel::workerPassesForTests() - passes, 1U);
    DecisionsViewModel::setOffThreadFromForTests(before);

    DecisionsViewModel fresh(*store, clock);
    fresh.setShowAll(true);
    fresh.setFolderText(u"Alfa"_qs);
    // Guards the comparison below, which two empty lists would also satisfy.
    ASSERT_GT(fresh.rows()->rowCount(), 0);
    EXPECT_EQ(model->rows()->rows(), fresh.rows()->rows());
}

} // namespace
