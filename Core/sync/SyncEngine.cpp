#include "Core/sync/SyncEngine.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QStringList>

#include <algorithm>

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
    // Every record sent logs this over its whole note: only lines that begin with a dash past
    // their indent are copied and trimmed, the rest are looked at in place.
    QStringList kept;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        const auto first = std::find_if(line.begin(), line.end(), [](QChar c) {
            return c != u'\t' && c.category() != QChar::Separator_Space;
        });
        if (first == line.end() || *first != u'-')
            continue;
        const QString trimmed = TextKit::trimSpacesAndTabs(line.toString());
        if (trimmed.startsWith(u"- [x] ", Qt::CaseInsensitive))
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
