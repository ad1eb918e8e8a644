#pragma once

#include "Core/base/DateText.h"
#include "Core/files/Storage.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/TestEnv.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// A library of the test's own with its notebook and trash folders, in a store of its own.
class PagesFixture : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
        root = Storage::recordingsDirectory();
        store = std::make_unique<MeetingStore>();
    }
    void TearDown() override
    {
        store.reset();
        MeetingIndex::resetSharedForTests();
        DateText::setLocaleForTests(QString());
        NorvaneTest::TearDown();
    }

    static QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

    // A folder under `parent` ("" for the library, "_Taccuino", "_Cestino") with a title, the note
    // and more keys of "meta.json".
    QString folder(const QString &parent,
        const QString &id,
        const QString &title,
        const QByteArray &notes = "# Testo\n",
        QJsonObject meta = {})
    {
        meta.insert(QStringLiteral("title"), title);
        const QString under = parent.isEmpty() ? root : root + u'/' + parent;
        return makeMeetingFolder(under,
            id,
            {{QStringLiteral("meta.json"), json(meta)}, {QStringLiteral("notes.md"), notes}});
    }
    QString entry(const QString &id, const QString &title, const QByteArray &notes, bool debrief = false)
    {
        QJsonObject meta{{QStringLiteral("taccuino"), true}};
        if (debrief)
            meta.insert(QStringLiteral("debrief"), true);
        return folder(QStringLiteral("_Taccuino"), id, title, notes, meta);
    }

    QString root;
    std::unique_ptr<MeetingStore> store;
};
