/*
 * Turns the bytes of an update manifest into an UpdateInfo and tells whether the result names
 * enough to fetch and check a package. Bytes that are not a JSON object with a string version
 * yield nothing, while a missing or mistyped other field is left unset or, for dmgURL, empty. The
 * member list is all or nothing: fileList gives up on the first entry that file refuses. The two
 * hasVerifiable methods then say which fields must be present together.
 */
#include "maintenance/UpdateInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// An absent key reads as an undefined value, which is no string, so absent and mistyped look the
// same to callers. An empty string still counts as present.
std::optional<QString> text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A whole number of bytes that a double holds exactly.
std::optional<qint64> byteCount(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Written as a negated comparison so that NaN, which fails any ordering, is refused too. 4096
    // passes; -1 and 10.5 do not. The upper bound keeps the cast below within qint64.
    if (!(number >= 0) || number > 9007199254740992.0 || std::floor(number) != number)
        return std::nullopt;
    return static_cast<qint64>(number);
}

bool isDigest(const QString &text)
{
    // Only lower-case digits pass, so a caller that accepts either case must lower the text first,
    // as file does.
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// A relative path of plain components: no empty one, no "." or "..".
bool plainPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The split keeps empty parts, so "/bin", "bin/" and "bin//norvane" each yield an empty
    // component and fail. That is also how absolute paths are refused.
    for (const QString &part : path.split(u'/')) {
        if (part.isEmpty() || part == u"."_qs || part == u".."_qs || part.contains(QChar(0)))
            return false;
    }
    return true;
}

std::optional<UpdateInfo::File> file(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    UpdateInfo::File out;
    const std::optional<QString> path = text(object, "path");
    const std::optional<QString> type = text(object, "type");
    if (!path || !plainPath(*path) || !type)
        return std::nullopt;
    out.path = *path;
    if (*type == u"file"_qs) {
        out.type = UpdateInfo::File::Type::file;
        const std::optional<qint64> size = byteCount(object.value(u"size"_qs));
        const std::optional<QString> digest = text(object, "sha256");
        if (!size || !digest || !isDigest(digest->toLower()))
            return std::nullopt;
        out.size = *size;
        // Stored in lower case because staging compares it with the computed digest by plain
        // string equality.
        out.sha256 = digest->toLower();
    } else if (*type == u"dir"_qs) {
        out.type = UpdateInfo::File::Type::folder;
    } else if (*type == u"link"_qs) {
        out.type = UpdateInfo::File::Type::link;
        const std::optional<QString> target = text(object, "target");
        if (!target || target->isEmpty())
            return std::nullopt;
        out.target = *target;
    } else {
        return std::nullopt;
    }
    return out;
}

std::optional<QList<UpdateInfo::File>> fileList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<UpdateInfo::File> out;
    for (const QJsonValue &entry : value.toArray()) {
        std::optional<UpdateInfo::File> one = file(entry);
        if (!one)
            return std::nullopt; // one bad entry and the list vouches for nothing
        out.append(std::move(*one));
    }
    return out;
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
    info.size = byteCount(object.value(u"size"_qs));
    info.patchSize = byteCount(object.value(u"patchSize"_qs));
    // A refused list does not refuse the manifest: files stays unset, and both hasVerifiable
    // methods then answer false.
    info.files = fileList(object.value(u"files"_qs));
    return info;
}

bool UpdateInfo::hasVerifiableFullPackage() const
{
    return !dmgURL.isEmpty() && sha256 && !sha256->isEmpty() && size && files;
}

bool UpdateInfo::hasVerifiablePatch() const
{
    return patchURL && !patchURL->isEmpty() && patchSHA256 && !patchSHA256->isEmpty() && patchSize && files;
}
