#include "maintenance/UpdateInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<QString> text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<UpdateInfo> UpdateInfo::parse(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<QString> version = text(object, "version");
    if (!version)
        return std::nullopt;
    UpdateInfo info;
    info.version = *version;
    info.dmgURL = text(object, "url").value_or(QString());
    info.notes = text(object, "notes");
    info.patchURL = text(object, "patchUrl");
    info.patchSHA256 = text(object, "patchSha256");
    info.sha256 = text(object, "sha256");
    info.modelSha256 = text(object, "modelSha256");
    return info;
}

bool UpdateInfo::hasVerifiableFullPackage() const
{
    return !dmgURL.isEmpty() && sha256 && !sha256->isEmpty();
}
