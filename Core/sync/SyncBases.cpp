/*
 * Converts between records and the texts that SyncShadow keeps under its meta owner, so that a
 * later merge can tell what changed since the last agreed value. The remember functions take a
 * record or an order, check its kind and name where there is one, and store the text; the base
 * functions read that text back and decode it. Terms and the project order share one form, a JSON
 * array written by termsJson and read by parseTerms. Text that does not decode is treated as
 * absent, not as an error. No state is held here.
 */
#include "Core/sync/SyncBases.h"

#include "Core/base/Json.h"
#include "Core/store/FoldersManifest.h"
#include "Core/sync/SyncSettings.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QJsonArray>

namespace {

// The name the project order is stored under, beside the record names of projects and persons.
const QString kOrder = QStringLiteral("order");
const QString kSettings = QStringLiteral("settings");

} // namespace

namespace SyncBases {

// All or nothing: one element that is not a text rejects the whole list, so a half-read list never
// passes for a base. ["a","b"] gives two terms, ["a",1] gives nullopt, and [] gives an empty list,
// which is not the same as nullopt.
std::optional<QStringList> parseTerms(const QString &text)
{
    const std::optional<QJsonArray> array = Json::parseArray(text.toUtf8());
    if (!array)
        return std::nullopt;
    QStringList terms;
    for (const QJsonValue &value : *array) {
        if (!value.isString())
            return std::nullopt;
        terms.append(value.toString());
    }
    return terms;
}

QString termsJson(const QStringList &terms)
{
    return QString::fromUtf8(Json::write(QJsonArray::fromStringList(terms)));
}

// Both fields must be texts; with one missing there is no synthesis at all.
std::optional<Synthesis> parseSynthesis(const QString &text)
{
    const std::optional<QJsonObject> object = Json::parseObject(text.toUtf8());
    if (!object)
        return std::nullopt;
    const std::optional<QString> sig = Json::string(*object, QStringLiteral("sig"));
    const std::optional<QString> body = Json::string(*object, QStringLiteral("text"));
    if (!sig || !body)
        return std::nullopt;
    return Synthesis{*sig, *body};
}

std::optional<ProjectBase> projectBase(const QString &projectID)
{
    return ProjectBase::fromJson(SyncShadow::base(SyncShadow::metaOwner, SyncRecordName::projectPrefix + projectID));
}

// Builds the base afresh from this record and overwrites the stored one, so a field the record
// lacks does not keep its earlier value.
void rememberProjectBase(const SyncRecord &record)
{
    if (SyncRecordName::kind(record.name()) != SyncRecordName::Kind::project || !SyncRecordName::isValid(record.name()))
        return;
    ProjectBase base{.name = record.string(QStringLiteral("name")).value_or(QString())};
    base.color = record.string(QStringLiteral("colorHex"));
    // Terms that are present but do not parse count as an empty list.
    if (const std::optional<QString> terms = record.string(QStringLiteral("dictionary")))
        base.dictionary = parseTerms(*terms).value_or(QStringList());
    // Only the signature goes into the base, not the synthesis text.
    if (const std::optional<QString> synthesis = record.string(QStringLiteral("synthesis"))) {
        if (const std::optional<Synthesis> parsed = parseSynthesis(*synthesis))
            base.synthesisSig = parsed->sig;
    }
    SyncShadow::record(base.json(), SyncShadow::metaOwner, record.name());
}

// An empty text means no base was stored, while a stored [] is a real base with no variants.
std::optional<QStringList> personBase(const QString &recordName)
{
    const QString text = SyncShadow::base(SyncShadow::metaOwner, recordName);
    if (text.isEmpty())
        return std::nullopt;
    return parseTerms(text);
}

// Unlike a project, a person record without "aliases" leaves the earlier base as it was.
void rememberPersonBase(const SyncRecord &record)
{
    if (SyncRecordName::kind(record.name()) != SyncRecordName::Kind::person || !SyncRecordName::isValid(record.name()))
        return;
    if (const std::optional<QString> aliases = record.string(QStringLiteral("aliases")))
        SyncShadow::record(*aliases, SyncShadow::metaOwner, record.name());
}

QStringList orderBase()
{
    return parseTerms(SyncShadow::base(SyncShadow::metaOwner, kOrder)).value_or(QStringList());
}

void rememberOrderBase()
{
    rememberOrderBase(FoldersManifest::read().folders);
}

void rememberOrderBase(const QStringList &order)
{
    SyncShadow::record(termsJson(order), SyncShadow::metaOwner, kOrder);
}

// Both separators are written whatever is missing, so each text keeps its place: with no theme the
// result is the profile, two separators and the prefs.
QString settingsSnapshot(const SyncRecord &record)
{
    return record.string(QStringLiteral("profile")).value_or(QString()) + SyncSettings::separator
        + record.string(QStringLiteral("theme")).value_or(QString()) + SyncSettings::separator
        + record.string(QStringLiteral("prefs")).value_or(QString());
}

} // namespace SyncBases
