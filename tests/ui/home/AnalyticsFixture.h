#pragma once

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <optional>

// A library of the test's own, dates in Italian, and a clock that moves only when told.
class AnalyticsFixture : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
        root = Storage::recordingsDirectory();
    }
    void TearDown() override
    {
        DateText::setLocaleForTests(QString());
        NorvaneTest::TearDown();
    }

    static QDateTime local(int year, int month, int day, int hour = 10, int minute = 0)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute));
    }

    // A meeting at a local time: its duration in minutes and project when given, the note's
    // action and decision lines under their headings.
    QString meeting(const QDateTime &at,
        std::optional<int> minutes = std::nullopt,
        const QString &project = {},
        const QStringList &actions = {},
        const QStringList &decisions = {})
    {
        QJsonObject meta{{QStringLiteral("title"), QStringLiteral("Riunione")}};
        if (minutes)
            meta.insert(QStringLiteral("duration"), *minutes * 60);
        if (!project.isEmpty())
            meta.insert(QStringLiteral("folder"), project);
        QString notes = QStringLiteral("# Riunione\n\n");
        if (!actions.isEmpty())
            notes += QStringLiteral("## Azioni\n") + actions.join(u'\n') + QStringLiteral("\n\n");
        if (!decisions.isEmpty())
            notes += QStringLiteral("## Decisioni\n- ") + decisions.join(QStringLiteral("\n- ")) + u'\n';
        const QString id = MeetingStore::folderID(at);
        makeMeetingFolder(root,
            id,
            {{QStringLiteral("meta.json"), QJsonDocument(meta).toJson(QJsonDocument::Compact)},
                {QStringLiteral("notes.md"), notes.toUtf8()}});
        return id;
    }

    QString root;
    ManualClock clock{local(2024, 3, 13, 9).toUTC()};
};
