#include "Core/files/ChatStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace ChatStore {

namespace {
const QString s_fileName = QStringLiteral("chat.json");
const QString s_question = QStringLiteral("q");
const QString s_answer = QStringLiteral("a");

// The pairs of the file; none when it is there but does not read (too large, not JSON, not an
// array of objects of texts).
std::optional<QList<QAPair>> loaded(const QString &path)
{
    const FileIO::DataRead read = FileIO::readData(path);
    if (read.status == FileIO::ReadStatus::missing)
        return QList<QAPair>();
    if (!read.ok())
        return std::nullopt;
    const std::optional<QJsonArray> array = Json::parseArray(read.data);
    if (!array)
        return std::nullopt;
    // The whole file is rejected unless every element is an object of texts only.
    for (const QJsonValue &element : *array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!it.value().isString())
                return std::nullopt;
        }
    }
    QList<QAPair> pairs;
    for (const QJsonValue &element : *array) {
        const QJsonObject object = element.toObject();
        if (!object.contains(s_question))
            continue;
        QAPair pair;
        pair.question = object.value(s_question).toString();
        pair.answer = object.value(s_answer).toString();
        pairs.append(std::move(pair));
    }
    return pairs;
}

} // namespace

QList<QAPair> load(const QString &folder)
{
    return loaded(folder + QLatin1Char('/') + s_fileName).value_or(QList<QAPair>());
}

void save(const QList<QAPair> &pairs, const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + s_fileName;
    // The pairs to write were built on what the file read as; one that did not read is kept
    // aside, never written over.
    if (!loaded(path)) {
        const std::optional<QString> aside = FileIO::setAside(path);
        Log::line(Log::Area::norvane,
            aside ? QStringLiteral("chat.json illeggibile: messo da parte come %1").arg(*aside)
                  : QStringLiteral("chat.json illeggibile e non spostabile: non viene riscritto"));
        if (!aside)
            return;
    }
    QJsonArray array;
    for (const QAPair &pair : pairs) {
        if (!pair.answer.isEmpty())
            array.append(QJsonObject{{s_question, pair.question}, {s_answer, pair.answer}});
    }
    if (array.isEmpty()) {
        (void)FileIO::removeFile(path);
        return;
    }
    (void)FileIO::writeData(path, Json::write(array, Json::WriteOptions{.escapeSlash = true}));
}

QStringList fingerprint(const QList<QAPair> &pairs)
{
    QStringList result;
    result.reserve(pairs.size());
    for (const QAPair &pair : pairs)
        result.append(pair.question + QChar(0x0001) + pair.answer);
    return result;
}

} // namespace ChatStore
