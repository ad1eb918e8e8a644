#pragma once

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/files/Storage.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// A library of the test's own: meetings with decisions, in projects or not, a store over it and
// a clock the test sets.
template <typename Base = NorvaneTest> class DecisionsFixtureT : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
        root = Storage::recordingsDirectory();
        store = std::make_unique<MeetingStore>();
    }
    void TearDown() override
    {
        store.reset();
        MeetingIndex::resetSharedForTests();
        DateText::setLocaleForTests(QString());
        Base::TearDown();
    }

    // A meeting "yyyy-MM-dd_HH-mm-ss" (local time) whose AI note decides `decisions`, in a
    // project when one is given.
    void meeting(
        const QString &id, const QStringList &decisions, const QString &project = {}, const QString &title = {})
    {
        QByteArray notes = "# " + (title.isEmpty() ? QStringLiteral("Incontro ") + id : title).toUtf8() + "\n\n";
        notes += "## Decisioni\n";
        for (const QString &d : decisions)
            notes += "- " + d.toUtf8() + '\n';
        QMap<QString, QByteArray> files{{QStringLiteral("notes.md"), notes}};
        // A meeting's project is named in its "meta.json".
        if (!project.isEmpty()) {
            files.insert(QStringLiteral("meta.json"),
                QJsonDocument(QJsonObject{{QStringLiteral("folder"), project}}).toJson(QJsonDocument::Compact));
        }
        NorvaneTest::makeMeetingFolder(root, id, files);
    }
    void projects(const QStringList &names)
    {
        for (const QString &name : names)
            EXPECT_TRUE(store->createFolder(name)) << name.toStdString();
    }
    void reload()
    {
        store->reload();
        store->reloadDecisions();
    }

    QString root;
    std::unique_ptr<MeetingStore> store;
    ManualClock clock{QDateTime(QDate(2025, 6, 30), QTime(12, 0))}; // local time (Europe/Rome)
};
using DecisionsFixture = DecisionsFixtureT<>;
