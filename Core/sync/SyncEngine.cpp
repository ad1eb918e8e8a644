#include "Core/sync/SyncEngine.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QStringList>

SyncEngine::SyncEngine(QObject *parent)
    : QObject(parent)
{
}

SyncEngine &SyncEngine::shared()
{
    static SyncEngine engine;
    return engine;
}

QString SyncEngine::serviceName() const
{
    return tr("il server di sincronizzazione");
}

QCoro::Task<> SyncEngine::setEnabled(bool enabled)
{
    Defaults::shared().set(QStringLiteral("syncEnabled"), enabled);
    co_return;
}

QCoro::Task<> SyncEngine::syncNow()
{
    co_return;
}

QCoro::Task<> SyncEngine::resyncFromScratch()
{
    co_return;
}

void SyncEngine::setStateForTesting(const State &state)
{
    m_state = state;
    Q_EMIT statusChanged();
}

bool SyncEngine::isEnabledByUser(const Defaults &defaults)
{
    return defaults.boolean(QStringLiteral("syncEnabled")).value_or(false);
}

bool SyncEngine::isEnabledByUser()
{
    return isEnabledByUser(Defaults::shared());
}

bool SyncEngine::syncsAudio(const Defaults &defaults)
{
    return defaults.boolean(QStringLiteral("syncAudio")).value_or(false);
}

bool SyncEngine::syncsAudio()
{
    return syncsAudio(Defaults::shared());
}

void SyncEngine::log(const QString &line)
{
    Log::line(Log::Area::sync, line);
}

QString SyncEngine::checkedSummary(const QString &text)
{
    QStringList kept;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = TextKit::trimSpacesAndTabs(line);
        if (trimmed.toLower().startsWith(u"- [x] "))
            kept.append(TextKit::graphemePrefix(trimmed.mid(6), 24));
    }
    return kept.isEmpty() ? QStringLiteral("∅") : kept.join(QStringLiteral(" · "));
}

std::optional<QString> SyncEngine::existingDir(const QString &meetingID)
{
    if (!SyncRecordName::isMeetingID(meetingID))
        return std::nullopt;
    const QString root = Storage::recordingsDirectory() + QLatin1Char('/');
    for (const QString &folder : QStringList{QString(root + meetingID),
             QString(root + QStringLiteral("_Cestino/") + meetingID),
             QString(root + QStringLiteral("_Taccuino/") + meetingID)}) {
        if (FileIO::exists(folder))
            return folder;
    }
    return std::nullopt;
}

bool SyncEngine::isTaccuino(const QString &folder)
{
    const FileIO::DataRead read = FileIO::readData(folder + QStringLiteral("/meta.json"), FileIO::jsonLimit);
    if (!read.ok())
        return false;
    const std::optional<QJsonObject> object = Json::parseObject(read.data);
    return object && Json::boolean(*object, QStringLiteral("taccuino")) == true;
}
