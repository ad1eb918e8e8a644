/*
 * Sets up a small library on disk and the objects that read it, for tests of the actions page and
 * its rows. A test writes folders with meeting(), then calls reload() so the store takes them in,
 * and only then looks up an action or builds the page. Results are read from the model through
 * shape() or from disk through noteOf(). The clock and the date locale are process-wide settings,
 * so TearDown() puts them back.
 */
#pragma once

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/Defaults.h"
#include "Core/files/Storage.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/TestEnv.h"
#include "ui/actions/ActionsViewModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <memory>
#include <optional>
#include <ostream>

// Failures print texts as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A library of hand-written notes in a store of the test's own, the clock at Monday 2 March
// 2026, 10:00 in Rome, and a profile for "Marco Rossi" (also "Mark"). The page's view model is
// made on demand and its list model runs under QAbstractItemModelTester.
class ActionsFixture : public NorvaneTest
{
protected:
    // The base class runs first and the clock is installed before the store and profile are made,
    // so both start with the fixed time in place.
    void SetUp() override
    {
        NorvaneTest::SetUp();
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
        Clock::setShared(&clock);
        root = Storage::recordingsDirectory();
        store = std::make_unique<MeetingStore>();
        // The callback returns no value, so the name and alias come from the two calls below.
        profile = std::make_unique<UserProfile>(Defaults::shared(), [] { return std::optional<QString>(); });
        profile->setName(QStringLiteral("Marco Rossi"));
        profile->setAliases({QStringLiteral("Mark")});
    }
    // Goes from user to used: the tester watches the page's model, and the page holds raw pointers
    // to the store and profile. Another order would leave one of them pointing at a destroyed
    // object.
    void TearDown() override
    {
        tester.reset();
        page.reset();
        store.reset();
        profile.reset();
        MeetingIndex::resetSharedForTests();
        // The shared clock is a member of this fixture, so the pointer is cleared before the
        // fixture itself is destroyed.
        Clock::setShared(nullptr);
        DateText::setLocaleForTests(QString());
        NorvaneTest::TearDown();
    }

    // A meeting folder named by its moment ("2026-03-01_09-00-00"), with a title, an optional
    // project and the two notes.
    QString meeting(const QString &id,
        const QString &title,
        const QString &notes,
        const QString &mynotes = {},
        const QString &folder = {},
        const std::optional<QDateTime> &date = std::nullopt)
    {
        QMap<QString, QByteArray> files;
        // Each optional part brings its own leading comma and the brace is added last. "Budget"
        // alone gives {"title":"Budget"}.
        QString meta = QStringLiteral(R"({"title":"%1")").arg(title);
        if (!folder.isEmpty())
            meta += QStringLiteral(R"(,"folder":"%1")").arg(folder);
        if (date)
            meta += QStringLiteral(R"(,"dateOverride":%1)").arg(date->toSecsSinceEpoch());
        meta += QLatin1Char('}');
        files.insert(QStringLiteral("meta.json"), meta.toUtf8());
        // An empty text means that the file is not created at all, not that it is created empty.
        if (!notes.isEmpty())
            files.insert(QStringLiteral("notes.md"), notes.toUtf8());
        if (!mynotes.isEmpty())
            files.insert(QStringLiteral("mynotes.md"), mynotes.toUtf8());
        return makeMeetingFolder(root, id, files);
    }
    // Call this after changing files by hand: the meetings are reread first, then their actions.
    void reload()
    {
        store->reload();
        store->reloadActions();
    }
    ActionsViewModel &makePage()
    {
        // The old tester must go before the page whose model it watches. A second call replaces
        // the page, so references from an earlier call are no longer valid.
        tester.reset();
        page = std::make_unique<ActionsViewModel>(store.get(), profile.get());
        tester = std::make_unique<QAbstractItemModelTester>(page->rows(),
            QAbstractItemModelTester::FailureReportingMode::Fatal);
        return *page;
    }
    // Returns the first match in the store's order, or null. The comparison is case-sensitive and
    // runs on text that still holds its markup, so "**Bob**" can be searched for.
    const ActionItem *action(const QString &textPart) const
    {
        for (const ActionItem &item : store->actions())
            if (item.text.contains(textPart))
                return &item;
        return nullptr;
    }
    // The page's rows as "kind:title" for headers and the action text for rows.
    QStringList shape() const
    {
        // Headers differ by prefix: "# " for a bucket, "## " for a project and "> " for a meeting.
        // Actions have none.
        QStringList out;
        for (const ActionsListRow &row : page->rows()->rows()) {
            switch (row.kind) {
            case ActionsListRow::Kind::bucket:
                out.append(QStringLiteral("# ") + row.title);
                break;
            case ActionsListRow::Kind::project:
                out.append(QStringLiteral("## ") + row.title);
                break;
            case ActionsListRow::Kind::meeting:
                out.append(QStringLiteral("> ") + row.title);
                break;
            case ActionsListRow::Kind::action:
                out.append(row.item.body());
                break;
            }
        }
        return out;
    }
    // Reads from disk on each call, so it shows what was really written and not what the store
    // remembers.
    QString noteOf(const QString &id, const QString &file = QStringLiteral("notes.md")) const
    {
        return QString::fromUtf8(readFile(root + QLatin1Char('/') + id + QLatin1Char('/') + file));
    }

    // Declared before the store and the page, so it is destroyed after them.
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::LocalTime)};
    QString root;
    std::unique_ptr<MeetingStore> store;
    std::unique_ptr<UserProfile> profile;
    std::unique_ptr<ActionsViewModel> page;
    std::unique_ptr<QAbstractItemModelTester> tester;
};
