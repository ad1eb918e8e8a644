#include "Core/store/ProjectFiles.h"

#include "Core/files/Defaults.h"
#include "Core/files/FileIO.h"
#include "Core/files/Json.h"
#include "Core/files/Storage.h"
#include "Core/files/TextKit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

const QString s_syncedOnce = QStringLiteral("synthesisSyncedOnce");
const QString s_oldPrefix = QStringLiteral("proj.syn.");

std::optional<ProjectFiles::ProjectSynthesis> synthesisFrom(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> sig = Json::string(object, QStringLiteral("sig"));
    const std::optional<QString> text = Json::string(object, QStringLiteral("text"));
    if (!sig || !text)
        return std::nullopt;
    return ProjectFiles::ProjectSynthesis{*sig, *text};
}

} // namespace

namespace ProjectFiles {

QString dictionaryPath()
{
    return Storage::recordingsDirectory() + QStringLiteral("/_dictionary.json");
}

QString synthesisPath()
{
    return Storage::recordingsDirectory() + QStringLiteral("/_synthesis.json");
}

Dictionary readDictionary()
{
    const FileIO::DataRead file = FileIO::readData(dictionaryPath());
    if (!file.ok())
        return {};
    const std::optional<QJsonObject> object = Json::parseObject(file.data);
    if (!object)
        return {};
    Dictionary dictionary;
    for (auto it = object->begin(); it != object->end(); ++it) {
        if (!it.value().isArray())
            return {}; // one undecodable entry makes the whole file undecodable
        QStringList terms;
        for (const QJsonValue &term : it.value().toArray()) {
            if (!term.isString())
                return {};
            terms.append(term.toString());
        }
        dictionary.insert(it.key(), terms);
    }
    return dictionary;
}

Syntheses readSyntheses()
{
    const FileIO::DataRead file = FileIO::readData(synthesisPath());
    if (!file.ok())
        return {};
    const std::optional<QJsonObject> object = Json::parseObject(file.data);
    if (!object)
        return {};
    Syntheses syntheses;
    for (auto it = object->begin(); it != object->end(); ++it) {
        const std::optional<ProjectSynthesis> synthesis = synthesisFrom(it.value());
        if (!synthesis)
            return {};
        syntheses.insert(it.key(), *synthesis);
    }
    return syntheses;
}

bool writeDictionary(const Dictionary &dictionary)
{
    QJsonObject object;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        object.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return FileIO::writeData(dictionaryPath(), Json::write(object)).has_value();
}

bool writeSyntheses(const Syntheses &syntheses)
{
    QJsonObject object;
    for (auto it = syntheses.cbegin(); it != syntheses.cend(); ++it)
        object.insert(it.key(), QJsonObject{{QStringLiteral("sig"), it->sig}, {QStringLiteral("text"), it->text}});
    return FileIO::writeData(synthesisPath(), Json::write(object)).has_value();
}

QStringList cleanTerms(const QStringList &terms)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &term : terms) {
        const QString trimmed = TextKit::trimWhitespaceAndNewlines(term);
        const int length = TextKit::graphemeCount(trimmed);
        if (length < 2 || length > 40)
            continue;
        const QString folded = TextKit::fold(trimmed);
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        kept.append(trimmed);
        if (kept.size() == 60)
            break;
    }
    return kept;
}

void saveDictionary(const QString &project, const QStringList &terms)
{
    const QStringList cleaned = cleanTerms(terms);
    Dictionary dictionary = readDictionary();
    if (cleaned.isEmpty())
        dictionary.remove(project);
    else
        dictionary.insert(project, cleaned);
    (void)writeDictionary(dictionary);
}

void saveSynthesis(const QString &project, const QString &text, const QString &sig)
{
    Syntheses syntheses = readSyntheses();
    syntheses.insert(project, ProjectSynthesis{sig, text});
    (void)writeSyntheses(syntheses);
}

void moveProjectFiles(const QString &from, const QString &to)
{
    if (from == to)
        return;

    Dictionary dictionary = readDictionary();
    if (dictionary.contains(from)) {
        const QStringList moved = dictionary.take(from);
        QStringList merged = dictionary.value(to);
        const QStringList existing = merged;
        for (const QString &term : moved) {
            if (!existing.contains(term))
                merged.append(term);
        }
        dictionary.insert(to, merged);
        (void)writeDictionary(dictionary);
    }

    Syntheses syntheses = readSyntheses();
    if (syntheses.contains(from)) {
        syntheses.insert(to, syntheses.take(from));
        (void)writeSyntheses(syntheses);
    }
}

void migrateSynthesisToFileIfNeeded()
{
    Defaults &defaults = Defaults::shared();
    if (defaults.boolean(s_syncedOnce).value_or(false))
        return;

    Syntheses syntheses = readSyntheses();
    for (const QString &key : defaults.keys()) {
        if (!key.startsWith(s_oldPrefix))
            continue;
        // Keys are flat texts: a project name with "/" or "." in it is read back whole.
        const QString project = key.mid(s_oldPrefix.size());
        if (syntheses.contains(project))
            continue;
        const std::optional<QByteArray> data = defaults.data(key);
        if (!data)
            continue;
        const std::optional<QJsonObject> object = Json::parseObject(*data);
        if (!object)
            continue;
        if (const std::optional<ProjectSynthesis> synthesis = synthesisFrom(QJsonValue(*object)))
            syntheses.insert(project, *synthesis);
    }
    (void)writeSyntheses(syntheses);
    defaults.set(s_syncedOnce, true);
}

} // namespace ProjectFiles
