/*
 * Carries the user's profile, theme and preferences between the local defaults and a JSON text
 * form, and merges arrived values back into the defaults. Outbound, the read functions collect
 * stored values, encode turns each group into one JSON object, and snapshot joins the three texts.
 * Inbound, decode checks a text as a whole, base splits a saved snapshot into its parts, and the
 * apply functions do a three-way merge of local, arrived and base values. Each apply function
 * reads the local values before its first write and sends its writes through one Writer, which
 * gathers the two result flags.
 */
#include "Core/sync/SyncSettings.h"

#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/sync/SyncMerge.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// These are the keys inside the JSON text, not the defaults keys: the profile's "name" is stored
// locally as "userName". Encode and decode share them, so renaming one makes texts already written
// with the old key read as lacking that value, and a profile without a required key is refused
// outright.
const QString kName = QStringLiteral("name");
const QString kRole = QStringLiteral("role");
const QString kCompany = QStringLiteral("company");
const QString kBio = QStringLiteral("bio");
const QString kAliases = QStringLiteral("aliases");
const QString kAvoid = QStringLiteral("avoid");
const QString kPresetID = QStringLiteral("presetID");
const QString kAppearance = QStringLiteral("appearance");
const QString kTextSize = QStringLiteral("textSize");
const QString kNoteTemplate = QStringLiteral("noteTemplate");
const QString kSummaryDetail = QStringLiteral("summaryDetail");
const QString kTranscriptionLanguage = QStringLiteral("transcriptionLanguage");
const QString kAiProvider = QStringLiteral("aiProvider");

// A key that is absent or null reads as none; a present key of another type spoils the text.
struct Reader {
    // Only a reference, so the decoded object must outlive the Reader; each decode keeps it in a
    // local for that reason.
    const QJsonObject &object;
    // Never reset once true. A wrong type and an absent key both return none, so this flag is the
    // only way to tell them apart, and callers check it after all their reads.
    bool spoiled = false;

    std::optional<QString> text(const QString &key)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString()) {
            spoiled = true;
            return std::nullopt;
        }
        return value.toString();
    }

    std::optional<QStringList> list(const QString &key)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        // An empty array passes and gives an empty list, which is not the same as none.
        if (!value.isArray()) {
            spoiled = true;
            return std::nullopt;
        }
        QStringList out;
        for (const QJsonValue &item : value.toArray()) {
            // One item that is not a string rejects the entire list, so a partly readable list
            // never reaches the merge.
            if (!item.isString()) {
                spoiled = true;
                return std::nullopt;
            }
            out.append(item.toString());
        }
        return out;
    }

    std::optional<qint64> integer(const QString &key)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        // The NaN default makes a value that is not a number fail the whole-number test as well,
        // since NaN equals nothing.
        const double number = value.toDouble(std::nan(""));
        // 14.0 passes as 14, while 14.5 spoils the text. The limit lies just under 2^53, up to
        // which a double holds whole numbers exactly, and it also keeps infinity and values out of
        // range away from the cast.
        if (!value.isDouble() || number != std::trunc(number) || std::abs(number) > 9.0e15) {
            spoiled = true;
            return std::nullopt;
        }
        return qint64(number);
    }
};

std::optional<QJsonObject> objectOf(const std::optional<QString> &text)
{
    // An empty text counts as nothing stored and never reaches the parser.
    if (!text || text->isEmpty())
        return std::nullopt;
    return Json::parseObject(text->toUtf8());
}

void insertText(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    // Only none is skipped; a present but empty text is still written as an empty string.
    if (value)
        object.insert(key, *value);
}

// QJsonObject keeps its keys sorted, so equal values give the same object whatever the order of
// the inserts.
QString encoded(const QJsonObject &object)
{
    return QString::fromUtf8(Json::write(object));
}

// A stored number that is whole; anything else reads as absent.
std::optional<qint64> storedInteger(const Defaults &defaults, const QString &key)
{
    // The integer reading comes first, and the real reading is tried only when it gives none. A
    // real 14.0 then counts as 14, while a real 14.5 reads as absent.
    if (const std::optional<qint64> whole = defaults.integer(key))
        return whole;
    const std::optional<double> real = defaults.real(key);
    // The range check must come before the cast, because converting a double that does not fit
    // qint64 is undefined behaviour.
    if (real && std::isfinite(*real) && *real == std::trunc(*real) && std::abs(*real) < 9.0e15)
        return qint64(*real);
    return std::nullopt;
}

} // namespace

namespace SyncSettings {

// Absent texts and aliases collapse to empty ones here, which the merge treats as having nothing
// to offer. The avoid list stays optional, so a list never stored remains distinct from an empty
// one.
Profile readProfile(const Defaults &defaults)
{
    return Profile{
        .name = defaults.string(QStringLiteral("userName")).value_or(QString()),
        .role = defaults.string(QStringLiteral("userRole")).value_or(QString()),
        .company = defaults.string(QStringLiteral("userCompany")).value_or(QString()),
        .bio = defaults.string(QStringLiteral("userCompanyDescription")).value_or(QString()),
        .aliases = defaults.stringArray(QStringLiteral("userAliases")).value_or(QStringList()),
        .avoid = defaults.stringArray(QStringLiteral("userAvoidWords")),
    };
}

Profile readProfile()
{
    return readProfile(Defaults::shared());
}

ThemePrefs readTheme(const Defaults &defaults)
{
    return ThemePrefs{
        .presetID = defaults.string(QStringLiteral("themePresetID")),
        .appearance = defaults.string(QStringLiteral("appearance")),
        .textSize = storedInteger(defaults, QStringLiteral("textSize")),
    };
}

ThemePrefs readTheme()
{
    return readTheme(Defaults::shared());
}

Prefs readPrefs(const Defaults &defaults)
{
    return Prefs{
        .noteTemplate = defaults.string(QStringLiteral("noteTemplate")),
        .summaryDetail = defaults.string(QStringLiteral("summaryDetail")),
        .transcriptionLanguage = defaults.string(QStringLiteral("transcriptionLanguage")),
        .aiProvider = defaults.string(QStringLiteral("aiProvider")),
    };
}

Prefs readPrefs()
{
    return readPrefs(Defaults::shared());
}

QString encode(const Profile &profile)
{
    // These five keys are written even when empty, because decoding a profile requires them all.
    QJsonObject object{{kName, profile.name},
        {kRole, profile.role},
        {kCompany, profile.company},
        {kBio, profile.bio},
        {kAliases, QJsonArray::fromStringList(profile.aliases)}};
    // With no stored list the key is left out, which tells the receiver that this side has no list
    // rather than an empty one.
    if (profile.avoid)
        object.insert(kAvoid, QJsonArray::fromStringList(*profile.avoid));
    return encoded(object);
}

QString encode(const ThemePrefs &theme)
{
    QJsonObject object;
    insertText(object, kPresetID, theme.presetID);
    insertText(object, kAppearance, theme.appearance);
    if (theme.textSize)
        object.insert(kTextSize, *theme.textSize);
    return encoded(object);
}

QString encode(const Prefs &prefs)
{
    QJsonObject object;
    insertText(object, kNoteTemplate, prefs.noteTemplate);
    insertText(object, kSummaryDetail, prefs.summaryDetail);
    insertText(object, kTranscriptionLanguage, prefs.transcriptionLanguage);
    insertText(object, kAiProvider, prefs.aiProvider);
    return encoded(object);
}

// All six keys are read before the single check, so a badly typed avoid list refuses the profile
// even when the five required keys are fine. A missing avoid list is accepted.
template <> std::optional<Profile> decode<Profile>(const std::optional<QString> &text)
{
    const std::optional<QJsonObject> object = objectOf(text);
    if (!object)
        return std::nullopt;
    Reader read{*object};
    const std::optional<QString> name = read.text(kName);
    const std::optional<QString> role = read.text(kRole);
    const std::optional<QString> company = read.text(kCompany);
    const std::optional<QString> bio = read.text(kBio);
    const std::optional<QStringList> aliases = read.list(kAliases);
    // Not const, so that the list can be moved into the result instead of copied.
    std::optional<QStringList> avoid = read.list(kAvoid);
    if (read.spoiled || !name || !role || !company || !bio || !aliases)
        return std::nullopt;
    return Profile{.name = *name,
        .role = *role,
        .company = *company,
        .bio = *bio,
        .aliases = *aliases,
        .avoid = std::move(avoid)};
}

template <> std::optional<ThemePrefs> decode<ThemePrefs>(const std::optional<QString> &text)
{
    const std::optional<QJsonObject> object = objectOf(text);
    if (!object)
        return std::nullopt;
    Reader read{*object};
    ThemePrefs theme{.presetID = read.text(kPresetID),
        .appearance = read.text(kAppearance),
        .textSize = read.integer(kTextSize)};
    // Absence alone is no failure: an object without any of these keys gives a ThemePrefs with
    // every field none, not a none result.
    if (read.spoiled)
        return std::nullopt;
    return theme;
}

template <> std::optional<Prefs> decode<Prefs>(const std::optional<QString> &text)
{
    const std::optional<QJsonObject> object = objectOf(text);
    if (!object)
        return std::nullopt;
    Reader read{*object};
    Prefs prefs{.noteTemplate = read.text(kNoteTemplate),
        .summaryDetail = read.text(kSummaryDetail),
        .transcriptionLanguage = read.text(kTranscriptionLanguage),
        .aiProvider = read.text(kAiProvider)};
    if (read.spoiled)
        return std::nullopt;
    return prefs;
}

// The order profile, theme, preferences is a contract with base, which finds the parts by
// position. Splitting works because JSON requires control characters inside strings to be escaped,
// so the separator does not occur within a part.
QString snapshot(const Defaults &defaults)
{
    return encode(readProfile(defaults)) + separator + encode(readTheme(defaults)) + separator
        + encode(readPrefs(defaults));
}

QString snapshot()
{
    return snapshot(Defaults::shared());
}

Base base(const QString &fromShadow)
{
    if (fromShadow.isEmpty())
        return {};
    const QStringList parts = fromShadow.split(separator);
    // Each part is decoded on its own, so an unusable theme leaves the profile and preferences
    // intact. A text with a single separator gives a profile and a theme but no preferences, and
    // parts after the third are ignored.
    return Base{.profile = decode<Profile>(parts.value(0)),
        .theme = parts.size() > 1 ? decode<ThemePrefs>(parts.at(1)) : std::nullopt,
        .prefs = parts.size() > 2 ? decode<Prefs>(parts.at(2)) : std::nullopt};
}

namespace {

// Writes into the defaults, remembering whether one did not land.
struct Writer {
    Defaults &defaults;
    Merged merged;

    void set(const QString &key, const QVariant &value)
    {
        // A failed write sets the flag and the remaining fields are still attempted, so
        // writeFailed can mean that only some of the values were stored.
        if (!defaults.set(key, value))
            merged.writeFailed = true;
    }

    // A text of the profile, written back every time: an empty text never replaces one.
    void text(const QString &key,
        const QString &mine,
        const QString &theirs,
        const std::optional<QString> &base,
        bool mineIsNewer)
    {
        QString value;
        // Emptiness is settled before the base is consulted, so clearing a text does not spread.
        // With base "Ann", mine empty and theirs "Ann", the local text becomes "Ann" again. If
        // both are empty, an empty text is stored and no upload is asked for.
        if (mine.isEmpty()) {
            value = theirs;
        } else if (theirs.isEmpty()) {
            value = mine;
            // The record lacks a text this computer has, so it has to be sent.
            merged.needsUpload = true;
        } else {
            const SyncMerge::Outcome<QString> outcome = SyncMerge::value(base, mine, theirs, mineIsNewer);
            value = outcome.value;
            // Or-ed in, because a plain assignment would let a later field erase the request of an
            // earlier one.
            merged.needsUpload |= outcome.needsUpload;
        }
        set(key, value);
    }

    // An optional value of the theme or the preferences: an absent one never replaces one.
    template <typename T>
    void optional(const QString &key,
        const std::optional<T> &mine,
        const std::optional<T> &theirs,
        const std::optional<T> &base,
        bool mineIsNewer)
    {
        // Returning without a write leaves the key unset, unlike the profile texts, which are
        // stored even when empty.
        if (!theirs && !mine)
            return;
        if (!theirs) {
            set(key, QVariant::fromValue(*mine));
            // The local value is written back and offered for upload. In the opposite case below,
            // the record already holds the value, so taking it over needs no upload.
            merged.needsUpload = true;
            return;
        }
        if (!mine) {
            set(key, QVariant::fromValue(*theirs));
            return;
        }
        const SyncMerge::Outcome<T> outcome = SyncMerge::value(base, *mine, *theirs, mineIsNewer);
        set(key, QVariant::fromValue(outcome.value));
        merged.needsUpload |= outcome.needsUpload;
    }
};

// Gives none both when the whole base part is missing and when only this field was absent from it;
// the merge sees no difference between the two.
template <typename Part, typename Field>
std::optional<Field> fieldOf(const std::optional<Part> &part, std::optional<Field> Part::*field)
{
    return part ? (*part).*field : std::nullopt;
}

} // namespace

Merged applyProfile(Defaults &defaults, const Profile &theirs, const std::optional<Profile> &base, bool mineIsNewer)
{
    const Profile mine = readProfile(defaults);
    Writer write{defaults, {}};
    // Profile texts are plain strings, so this lifts them to optionals for the merge. Without a
    // base the result is none, whereas a base holding an empty text gives a present, empty value.
    const auto baseText = [&](QString Profile::*field) -> std::optional<QString> {
        return base ? std::optional((*base).*field) : std::nullopt;
    };
    write.text(QStringLiteral("userName"), mine.name, theirs.name, baseText(&Profile::name), mineIsNewer);
    write.text(QStringLiteral("userRole"), mine.role, theirs.role, baseText(&Profile::role), mineIsNewer);
    write.text(QStringLiteral("userCompany"), mine.company, theirs.company, baseText(&Profile::company), mineIsNewer);
    write.text(QStringLiteral("userCompanyDescription"), mine.bio, theirs.bio, baseText(&Profile::bio), mineIsNewer);

    // Lists go through terms, which gets no mineIsNewer: which side was edited last plays no part
    // for them.
    const SyncMerge::Outcome<QStringList> aliases
        = SyncMerge::terms(base ? std::optional(base->aliases) : std::nullopt, mine.aliases, theirs.aliases);
    write.set(QStringLiteral("userAliases"), aliases.value);
    write.merged.needsUpload |= aliases.needsUpload;

    // When the record has no list, the local one is left untouched, and an upload is requested
    // only if it has entries. Otherwise a missing local list is merged as an empty one, and the
    // result is stored even if it is empty.
    if (theirs.avoid) {
        const SyncMerge::Outcome<QStringList> avoid
            = SyncMerge::terms(base ? base->avoid : std::nullopt, mine.avoid.value_or(QStringList()), *theirs.avoid);
        write.set(QStringLiteral("userAvoidWords"), avoid.value);
        write.merged.needsUpload |= avoid.needsUpload;
    } else if (mine.avoid && !mine.avoid->isEmpty()) {
        write.merged.needsUpload = true;
    }
    return write.merged;
}

Merged applyTheme(Defaults &defaults, const ThemePrefs &theirs, const std::optional<ThemePrefs> &base, bool mineIsNewer)
{
    // The text size read here may come from a stored real, so a local 14.0 takes part in the
    // merge, and is written back, as the whole number 14.
    const ThemePrefs mine = readTheme(defaults);
    Writer write{defaults, {}};
    write.optional(QStringLiteral("themePresetID"),
        mine.presetID,
        theirs.presetID,
        fieldOf(base, &ThemePrefs::presetID),
        mineIsNewer);
    write.optional(QStringLiteral("appearance"),
        mine.appearance,
        theirs.appearance,
        fieldOf(base, &ThemePrefs::appearance),
        mineIsNewer);
    write.optional(QStringLiteral("textSize"),
        mine.textSize,
        theirs.textSize,
        fieldOf(base, &ThemePrefs::textSize),
        mineIsNewer);
    return write.merged;
}

Merged applyPrefs(Defaults &defaults, const Prefs &theirs, const std::optional<Prefs> &base, bool mineIsNewer)
{
    // The four fields merge independently. If the record lacks only aiProvider and this computer
    // has one, that value stays and needsUpload becomes true, while the other three can still take
    // the record's values.
    const Prefs mine = readPrefs(defaults);
    Writer write{defaults, {}};
    write.optional(QStringLiteral("noteTemplate"),
        mine.noteTemplate,
        theirs.noteTemplate,
        fieldOf(base, &Prefs::noteTemplate),
        mineIsNewer);
    write.optional(QStringLiteral("summaryDetail"),
        mine.summaryDetail,
        theirs.summaryDetail,
        fieldOf(base, &Prefs::summaryDetail),
        mineIsNewer);
    write.optional(QStringLiteral("transcriptionLanguage"),
        mine.transcriptionLanguage,
        theirs.transcriptionLanguage,
        fieldOf(base, &Prefs::transcriptionLanguage),
        mineIsNewer);
    write.optional(QStringLiteral("aiProvider"),
        mine.aiProvider,
        theirs.aiProvider,
        fieldOf(base, &Prefs::aiProvider),
        mineIsNewer);
    return write.merged;
}

} // namespace SyncSettings
