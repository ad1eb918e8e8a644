/*
 * Turns a project's merge base into JSON text and back. Both directions use the same key
 * constants, so a text from json() gives an equal value in fromJson(). Name and dictionary are
 * required when reading, while colour and signature may be missing.
 */
#include "Core/sync/records/ProjectBase.h"

#include "Core/base/Json.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kName = QStringLiteral("name");
const QString kColor = QStringLiteral("color");
const QString kDictionary = QStringLiteral("dictionary");
const QString kSynthesisSig = QStringLiteral("synthesisSig");

} // namespace

QString ProjectBase::json() const
{
    QJsonObject object{{kName, name}, {kDictionary, QJsonArray::fromStringList(dictionary)}};
    // An unset colour leaves its key out, while a set but empty one is still written, so the two
    // stay distinct.
    if (color)
        object.insert(kColor, *color);
    if (synthesisSig)
        object.insert(kSynthesisSig, *synthesisSig);
    return QString::fromUtf8(Json::write(object));
}

std::optional<ProjectBase> ProjectBase::fromJson(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<QJsonObject> object = Json::parseObject(text.toUtf8());
    if (!object)
        return std::nullopt;
    const std::optional<QString> name = Json::string(*object, kName);
    const std::optional<QJsonArray> terms = Json::array(*object, kDictionary);
    if (!name || !terms)
        return std::nullopt;
    ProjectBase base{.name = *name};
    for (const QJsonValue &term : *terms) {
        // One term that is not text refuses the whole base: a shortened list would pass for the
        // agreed one.
        if (!term.isString())
            return std::nullopt;
        base.dictionary.append(term.toString());
    }
    base.color = Json::string(*object, kColor);
    base.synthesisSig = Json::string(*object, kSynthesisSig);
    return base;
}
