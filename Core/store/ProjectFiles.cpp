/*
 * Keeps two JSON maps in the recordings directory, both keyed by project name: one to a list of
 * terms, one to a text with its signature. A change reads the whole map, alters one project's
 * entry and writes the whole map back. The reading before a change gives none for a file that is
 * present but undecodable, and the change then stops; the plain readers turn the same case into an
 * empty map. The syntheses are also filled from older copies in the user defaults, until a flag
 * there marks that as done.
 */
#include "Core/store/ProjectFiles.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

const QString s_syncedOnce = SettingsKeys::synthesisSyncedOnce.name();
const QString s_oldPrefix = QStringLiteral("proj.syn.");

// Serves the entries of the file and the copies in the user defaults alike. Without both texts
// there is no synthesis, so a half-filled one is never passed on.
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

// All or nothing: {"A": ["x"], "B": "y"} gives none, not A alone, because a map lacking B would
// erase B from the file at the next write. An empty array is valid and gives a project without
// terms.
std::optional<ProjectFiles::Dictionary> parseDictionary(const QByteArray &data)
{
    const std::optional<QJsonObject> object = Json::parseObject(data);
    if (!object)
        return std::nullopt;
    ProjectFiles::Dictionary dictionary;
    for (auto it = object->begin(); it != object->end(); ++it) {
        if (!it.value().isArray())
            return std::nullopt; // one undecodable entry makes the whole file undecodable
        QStringList terms;
        for (const QJsonValue &term : it.value().toArray()) {
            if (!term.isString())
                return std::nullopt;
            terms.append(term.toString());
        }
        dictionary.insert(it.key(), terms);
    }
    return dictionary;
}

// As strict as the dictionary's parser: one entry without its two texts makes the whole map none.
std::optional<ProjectFiles::Syntheses> parseSyntheses(const QByteArray &data)
{
    const std::optional<QJsonObject> object = Json::parseObject(data);
    if (!object)
        return std::nullopt;
    ProjectFiles::Syntheses syntheses;
    for (auto it = object->begin(); it != object->end(); ++it) {
        const std::optional<ProjectFiles::ProjectSynthesis> synthesis = synthesisFrom(it.value());
        if (!synthesis)
            return std::nullopt;
        syntheses.insert(it.key(), *synthesis);
    }
    return syntheses;
}

void refuseWrite(const QString &path)
{
    Log::line(Log::Area::sync, QStringLiteral("%1 illeggibile: scrittura rifiutata").arg(QFileInfo(path).fileName()));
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

namespace {

// What a writer may start from: a missing file is empty; a file that is present but cannot be
// read or decoded is none, since writing over it would lose every other project's entry.
template <typename Entries>
std::optional<Entries> forWriting(const QString &path, std::optional<Entries> (*parse)(const QByteArray &))
{
    const FileIO::DataRead file = FileIO::readData(path, FileIO::jsonLimit);
    if (file.status == FileIO::ReadStatus::missing)
        return Entries{};
    if (file.ok()) {
        // A file that was read but does not decode falls through to the same refusal as one that
        // could not be read.
        if (std::optional<Entries> entries = parse(file.data))
            return entries;
    }
    refuseWrite(path);
    return std::nullopt;
}

} // namespace

std::optional<Dictionary> dictionaryForWriting()
{
    return forWriting(dictionaryPath(), parseDictionary);
}

std::optional<Syntheses> synthesesForWriting()
{
    return forWriting(synthesisPath(), parseSyntheses);
}

// For reading only: a damaged file looks empty here, so a map obtained this way must not be
// changed and written back. Writers start from dictionaryForWriting.
Dictionary readDictionary()
{
    const FileIO::DataRead file = FileIO::readData(dictionaryPath(), FileIO::jsonLimit);
    return file.ok() ? parseDictionary(file.data).value_or(Dictionary{}) : Dictionary{};
}

Syntheses readSyntheses()
{
    const FileIO::DataRead file = FileIO::readData(synthesisPath(), FileIO::jsonLimit);
    return file.ok() ? parseSyntheses(file.data).value_or(Syntheses{}) : Syntheses{};
}

// Replaces the whole file, so the map must hold every project, not just the changed one.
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

// Keeps the order given and the first spelling of terms that fold alike. Length is measured after
// trimming and in graphemes: 2 and 40 pass, 1 and 41 do not, so " a " is dropped.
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
        // The limit counts kept terms; those dropped as too short, too long or repeated do not use
        // it up.
        if (kept.size() == 60)
            break;
    }
    return kept;
}

// False means either that the existing file was refused or that the write failed.
bool saveDictionary(const QString &project, const QStringList &terms)
{
    const QStringList cleaned = cleanTerms(terms);
    std::optional<Dictionary> dictionary = dictionaryForWriting();
    if (!dictionary)
        return false;
    // Terms that all fall away in cleaning remove the project's entry instead of leaving an empty
    // list.
    if (cleaned.isEmpty())
        dictionary->remove(project);
    else
        dictionary->insert(project, cleaned);
    return writeDictionary(*dictionary);
}

void saveSynthesis(const QString &project, const QString &text, const QString &sig)
{
    std::optional<Syntheses> syntheses = synthesesForWriting();
    if (!syntheses)
        return;
    // The struct takes the signature first, the parameters the text first; both are QString, so a
    // swap would compile unnoticed.
    syntheses->insert(project, ProjectSynthesis{sig, text});
    (void)writeSyntheses(*syntheses);
}

// The two files are handled independently: a refusal of one does not stop the other. Where the old
// name has no entry the file is not rewritten, so repeating a finished move changes nothing.
void moveProjectFiles(const QString &from, const QString &to)
{
    if (from == to)
        return;

    std::optional<Dictionary> dictionary = dictionaryForWriting();
    if (dictionary && dictionary->contains(from)) {
        const QStringList moved = dictionary->take(from);
        QStringList merged = dictionary->value(to);
        // The target's terms stay first and the moved ones follow: moving [a, b] onto [b, c] gives
        // [b, c, a].
        const QStringList existing = merged;
        for (const QString &term : moved) {
            if (!existing.contains(term))
                merged.append(term);
        }
        dictionary->insert(to, merged);
        (void)writeDictionary(*dictionary);
    }

    std::optional<Syntheses> syntheses = synthesesForWriting();
    if (syntheses && syntheses->contains(from)) {
        // Unlike the terms, syntheses are not merged: the moved one replaces any the target had.
        syntheses->insert(to, syntheses->take(from));
        (void)writeSyntheses(*syntheses);
    }
}

void migrateSynthesisToFileIfNeeded()
{
    Defaults &defaults = Defaults::shared();
    if (defaults.boolean(s_syncedOnce).value_or(false))
        return;

    // A damaged file is left alone; the move is tried again at a later reload.
    std::optional<Syntheses> file = synthesesForWriting();
    if (!file)
        return;
    Syntheses &syntheses = *file;
    for (const QString &key : defaults.keys()) {
        if (!key.startsWith(s_oldPrefix))
            continue;
        // Keys are flat texts: a project name with "/" or "." in it is read back whole.
        const QString project = key.mid(s_oldPrefix.size());
        // The file's entry wins over the copy in the user defaults.
        if (syntheses.contains(project))
            continue;
        const std::optional<QByteArray> data = defaults.data(key);
        if (!data)
            continue;
        const std::optional<QJsonObject> object = Json::parseObject(*data);
        // A copy that does not decode is skipped alone, without stopping the others; its key stays
        // in the defaults.
        if (!object)
            continue;
        if (const std::optional<ProjectSynthesis> synthesis = synthesisFrom(QJsonValue(*object)))
            syntheses.insert(project, *synthesis);
    }
    (void)writeSyntheses(syntheses);
    defaults.set(s_syncedOnce, true);
}

} // namespace ProjectFiles
