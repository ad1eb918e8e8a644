#pragma once

#include "Core/ai/formatter/TranscriptFormatter.h"
#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/services/ShareServiceHttp.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncConflicts.h"
#include "platform/filemanager/FolderRevealer.h"
#include "tests/support/ManualTimers.h"
#include "tests/support/TestEnv.h"
#include "ui/detail/DraftCache.h"
#include "ui/detail/MeetingDetailViewModel.h"

#include <QSet>

#include <memory>

// Pages of meetings in a fresh library, with their own store and draft cache, time moved by
// the test, and writes of chosen note files refused the way a full disk refuses them.
class PageTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        DateText::setLocaleForTests(QStringLiteral("it_IT"));
        m_root = Storage::recordingsDirectory();
        Log::setSinkForTests([this](Log::Area, const QString &line) { m_log.append(line); });
        s_refused.clear();
        FileIO::setWriteGate(&PageTest::gate);
    }
    void TearDown() override
    {
        FileIO::setWriteGate(nullptr);
        Log::setSinkForTests({});
        DateText::setLocaleForTests(QString());
        NorvaneTest::TearDown();
    }

    static bool gate(const QString &path)
    {
        return std::ranges::none_of(s_refused, [&](const QString &name) { return path.endsWith(u'/' + name); });
    }
    // Writes of that note file fail from now on (none: all succeed again).
    static void refuseWrites(const QStringList &names) { s_refused = names; }

    using Files = QList<std::pair<const char *, QByteArray>>;

    QString folder(const QString &id) const { return m_root + u'/' + id; }
    QString meeting(const QString &id, const Files &files)
    {
        QMap<QString, QByteArray> named;
        for (const auto &[name, bytes] : files)
            named.insert(QString::fromUtf8(name), bytes);
        const QString made = makeMeetingFolder(m_root, id, named);
        store.reload();
        return made;
    }
    QString disk(const QString &id, const QString &file) const
    {
        return QString::fromUtf8(readFile(folder(id) + u'/' + file));
    }

    std::unique_ptr<MeetingDetailViewModel> open(
        const QString &id, const QString &focusFile = {}, const QString &highlight = {})
    {
        MeetingDetailViewModel::Services services;
        services.store = &store;
        services.formatter = &formatter;
        services.drafts = &drafts;
        services.timers = &timers;
        services.recorder = recorder;
        services.share = share;
        services.whisper = whisper;
        services.conflicts = conflicts;
        services.syncOn = syncOn;
        services.revealer = revealer;
        auto page = std::make_unique<MeetingDetailViewModel>(services);
        page->setMeetingID(id);
        page->setFocusFile(focusFile);
        page->setHighlight(highlight);
        QObject::connect(page->drafts(), &NoteDrafts::noteWritten, page.get(), [this](const QString &file) {
            writes.append(file);
        });
        page->appear();
        return page;
    }

    bool logged(const QString &text) const
    {
        return std::ranges::any_of(m_log, [&](const QString &line) { return line.contains(text); });
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    ManualTimers timers{clock};
    MeetingStore store;
    TranscriptFormatter formatter;
    DraftCache drafts;
    RecorderModel *recorder = nullptr;
    // Where pages look for whisper's files; none: the application's.
    const WhisperTranscriber *whisper = nullptr;
    // The web share client pages get; none: a client of their own.
    std::shared_ptr<ShareServiceHttp> share;
    // The sync conflict sets pages read; none: the shared ones.
    SyncConflicts *conflicts = nullptr;
    // Whether pages see sync on; none: the engine's answer.
    std::optional<bool> syncOn;
    // What shows pages' files in the file manager; none: the desktop's over D-Bus.
    std::shared_ptr<FolderRevealer> revealer;
    QStringList writes;

private:
    inline static QStringList s_refused;
    QString m_root;
    QStringList m_log;
};
