#include "Core/files/ChatStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace ChatStore {

namespace {
const QString s_fileName = QStringLiteral("chat.json");
const QString s_question = QStringLiteral("q");
const QString s_answer = QStringLiteral("a");
} // namespace

QList<QAPair> load(const QString &folder)
{
    const FileIO::DataRead read = FileIO::readData(folder + QLatin1Char('/') + s_fileName);
    if (!read.ok())
        return {};
    const std::optional<QJsonArray> array = Json::parseArray(read.data);
    if (!array)
        return {};
    // The whole file is rejected unless every element is an object of texts only.
    for (const QJsonValue &element : *array) {
        if (!element.isObject())
            return {};
        const QJsonObject object = element.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!it.value().isString())
                return {};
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

void save(const QList<QAPair> &pairs, const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + s_fileName;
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
