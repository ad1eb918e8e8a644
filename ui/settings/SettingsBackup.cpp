/*
 * Builds a backup document from the user defaults and, on request, the stored credentials, and
 * applies such a document back. Export runs from snapshot() through the save panel to writeFile();
 * import runs from the open panel through a size-limited read to importData(). Both directions
 * walk the same fixed lists, keys() and keyAccounts(), so a name outside them is neither written
 * nor applied. Two values leave the common path: the share token goes through the token store, and
 * the notes folder has to pass notesFolderProblem() before it is set.
 */
#include "ui/settings/SettingsBackup.h"

#include "Core/ai/AppLanguage.h"
#include "Core/ai/SecretStore.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/TextKit.h"
#include "Core/services/ShareConfig.h"
#include "Core/services/ShareTokenStore.h"
#include "ui/settings/SettingsDialogs.h"

#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVariantMap>

#include <algorithm>

namespace {

const QString s_shareToken = QStringLiteral("shareToken");
const QString s_recordingsFolder = QStringLiteral("recordingsFolder");
// The limit importFromFile() hands to its read: 4 shifted left by 20 bits is 4,194,304.
constexpr qint64 s_fileLimit = qint64(4) << 20;

// A JSON value as the user defaults keep it: integers as integers, null as nothing.
QVariant stored(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // JSON has one number type; the CBOR conversion tells whole numbers from fractions, so 14
        // comes back as a qint64 and 0.5 as a double.
        const QCborValue cbor = QCborValue::fromJsonValue(value);
        return cbor.isInteger() ? QVariant(cbor.toInteger()) : QVariant(value.toDouble());
    }
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &element : value.toArray()) {
            // A null element is dropped and the list closes up: [1, null, 2] becomes a list of two
            // values.
            if (QVariant item = stored(element); item.isValid())
                list.append(item);
        }
        return list;
    }
    case QJsonValue::Object: {
        QVariantMap map;
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (QVariant item = stored(it.value()); item.isValid())
                map.insert(it.key(), item);
        }
        return map;
    }
    // Falls through to the invalid variant below, which the callers recognise with isValid() and
    // leave out.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// The share token is a credential: it travels only with the keys, from the token store.
std::optional<QString> shareTokenToCarry()
{
    const QString token = ShareConfig::token();
    // The default token is not carried, so the document gets an entry only when the token in use
    // differs from it.
    if (token.isEmpty() || token == ShareConfig::defaultToken())
        return std::nullopt;
    return token;
}

} // namespace

namespace SettingsBackup {

// The order is also the one importData() applies the values in. The two named constants are reused
// here so that the special cases in snapshot() and importData() compare against the very spelling
// in the list.
const QStringList &keys()
{
    static const QStringList list{QStringLiteral("appLanguage"),
        QStringLiteral("themePresetID"),
        QStringLiteral("appearance"),
        QStringLiteral("textSize"),
        QStringLiteral("autoRecord"),
        QStringLiteral("askBeforeRecording"),
        QStringLiteral("deleteAudioAfter"),
        QStringLiteral("liveTranscription"),
        QStringLiteral("transcriptionLanguage"),
        QStringLiteral("aiProvider"),
        QStringLiteral("aiModel_norvane"),
        QStringLiteral("aiModel_anthropic"),
        QStringLiteral("aiModel_openai"),
        QStringLiteral("aiModel_gemini"),
        QStringLiteral("noteTemplate"),
        QStringLiteral("summaryDetail"),
        QStringLiteral("shareEndpoint"),
        s_shareToken,
        QStringLiteral("selectedCalendarIDs"),
        QStringLiteral("hidesAllCalendars"),
        s_recordingsFolder,
        QStringLiteral("excludedAppIDs")};
    return list;
}

// Each text serves twice, as the account in the secret store and as the member name under
// "apiKeys". Renaming one means that a backup already written no longer supplies that key.
const QStringList &keyAccounts()
{
    static const QStringList list{QStringLiteral("anthropic-api-key"),
        QStringLiteral("apikey-openai"),
        QStringLiteral("apikey-gemini")};
    return list;
}

std::optional<QByteArray> snapshot(bool includeKeys)
{
    const Defaults &defaults = Defaults::shared();
    QVariantMap prefs;
    for (const QString &key : keys()) {
        // Left out here even when the defaults hold a value; the token is added below, and only
        // when the keys are asked for.
        if (key == s_shareToken)
            continue;
        // A key without a value is omitted, and importData() leaves the receiving computer's
        // setting alone for a key it does not find.
        if (const QVariant value = defaults.value(key); value.isValid())
            prefs.insert(key, value);
    }
    QVariantMap document{{QStringLiteral("app"), QStringLiteral("Norvane")}, {QStringLiteral("version"), qint64(1)}};
    if (includeKeys) {
        if (const std::optional<QString> token = shareTokenToCarry())
            prefs.insert(s_shareToken, *token);
        QVariantMap apiKeys;
        for (const QString &account : keyAccounts()) {
            if (const std::optional<QString> key = SecretStore::load(account))
                apiKeys.insert(account, *key);
        }
        if (!apiKeys.isEmpty())
            document.insert(QStringLiteral("apiKeys"), apiKeys);
    }
    // Inserted only now because the map is copied in: a token added to prefs after this line would
    // not reach the document.
    document.insert(QStringLiteral("prefs"), prefs);
    QByteArray data = Json::writeVariant(document, {.pretty = true});
    if (data.isEmpty())
        return std::nullopt;
    return data;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // Never through a link: the write would land where the link points.
    if (!FileIO::isRegularOrMissing(path))
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure before
    // that leaves an existing backup whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The file may hold keys in clear; a file already there keeps no wider permissions.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    // The target is replaced only here, and a write error noticed late still turns the result to
    // false.
    return file.commit();
}

// The document is built before the panel opens, so nobody is asked for a place when there is
// nothing to write. False stands for a failed document, a cancelled panel and a failed write
// alike.
bool exportToFile(bool includeKeys)
{
    const std::optional<QByteArray> data = snapshot(includeKeys);
    if (!data)
        return false;
    const QString path = SettingsDialogs::shared().backupSaveLocation();
    if (path.isEmpty())
        return false;
    return writeFile(path, *data);
}

// The checks go from the value's type to the path's form, to the folder's existence, to its
// contents; each relies on the ones before it. An empty folder passes, and so does one recognised
// as a library.
std::optional<QString> notesFolderProblem(const QVariant &value)
{
    const auto tell = [](const QString &why) {
        return QCoreApplication::translate("SettingsBackup", "La cartella delle note del file non è stata usata: %1")
            .arg(why);
    };
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return tell(QCoreApplication::translate("SettingsBackup", "il file non ne indica una."));
    const QString path = value.toString();
    // A QString can hold a null character in its middle, where a path handed to the system as a C
    // string would end.
    if (!QDir::isAbsolutePath(path) || path.contains(QChar(0))) {
        return tell(QCoreApplication::translate("SettingsBackup",
            "«%1» non è un percorso completo. Norvane continua "
            "a usare la cartella di adesso.")
                        .arg(path));
    }
    // Drops redundant parts before the folder is examined: "/data/old/../notes/" becomes
    // "/data/notes". importData() stores the path cleaned in the same way.
    const QString folder = QDir::cleanPath(path);
    if (!QFileInfo(folder).isDir()) {
        return tell(QCoreApplication::translate("SettingsBackup",
            "«%1» non esiste su questo computer. Norvane continua "
            "a usare la cartella di adesso.")
                        .arg(folder));
    }
    // Hidden and system entries count, so a folder holding only a dotfile is not taken for an
    // empty one. "." and ".." are excluded because they would keep the list from ever being empty.
    const QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.isEmpty())
        return std::nullopt;
    // A library already: the store's own files, or a meeting folder with its metadata.
    // The whole name: "$" alone would also take one that ends in a line feed.
    static const QRegularExpression meeting(
        QRegularExpression::anchoredPattern(u"[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}"_qs));
    // One recognised entry is enough, whatever else the folder holds. A name shaped like a meeting
    // does not suffice alone: the entry must also contain a regular meta.json file.
    for (const QString &entry : entries) {
        if (entry == u"_folders.json"_qs || entry == u"_Cestino"_qs || entry == u"_Taccuino"_qs)
            return std::nullopt;
        if (meeting.match(entry).hasMatch() && QFileInfo(folder + u'/' + entry + u"/meta.json"_qs).isFile())
            return std::nullopt;
    }
    return tell(QCoreApplication::translate("SettingsBackup",
        "«%1» non è vuota e non contiene note di Norvane. "
        "Norvane continua a usare la cartella di adesso.")
                    .arg(folder));
}

// False means only that the bytes are not a JSON object. After that, values are applied one at a
// time, and one that is passed over neither stops the others nor changes the result.
bool importData(const QByteArray &data, QStringList *skipped)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return false;
    const QJsonObject root = document.object();
    Defaults &defaults = Defaults::shared();
    if (const QJsonValue prefs = root.value(QStringLiteral("prefs")); prefs.isObject()) {
        const QJsonObject object = prefs.toObject();
        for (const QString &key : keys()) {
            if (!object.contains(key))
                continue;
            const QVariant value = stored(object.value(key));
            if (!value.isValid())
                continue; // a null is skipped alone
            if (key == s_shareToken) {
                // A credential: into the token store, never into the defaults.
                const QString token = TextKit::trimWhitespaceAndNewlines(value.toString());
                // The type is tested as well as the text, because toString() would also turn a
                // number such as 123 into a usable "123".
                if (value.typeId() == QMetaType::QString && !token.isEmpty())
                    (void)ShareConfig::tokenStore().save(token);
                continue;
            }
            if (key == s_recordingsFolder) {
                // Another computer's notes folder, a relative one or a full folder of something
                // else would make the library unavailable, or read that folder as meetings.
                if (const std::optional<QString> problem = notesFolderProblem(value)) {
                    if (skipped)
                        skipped->append(*problem);
                    continue;
                }
                defaults.set(key, QDir::cleanPath(value.toString()));
                continue;
            }
            defaults.set(key, value);
        }
    }
    if (const QJsonValue apiKeys = root.value(QStringLiteral("apiKeys")); apiKeys.isObject()) {
        const QJsonObject object = apiKeys.toObject();
        // One value that is not a text rejects the whole group: with a text for one account and
        // the number 5 for another, neither is saved. Members outside keyAccounts() take part in
        // this test too, though they are never stored.
        const bool allTexts
            = std::all_of(object.begin(), object.end(), [](const QJsonValue &v) { return v.isString(); });
        if (allTexts) {
            for (const QString &account : keyAccounts()) {
                if (object.contains(account))
                    (void)SecretStore::save(object.value(account).toString(), account);
            }
        }
    }
    // Comes after the defaults are written, so that an imported appLanguage is already in place
    // when the interface language is applied.
    AppLanguages::applyToInterface(AppLanguages::current());
    return true;
}

// A cancelled panel, a failed read and a document refused by importData() all give false; only the
// last of these gets as far as the importing code.
bool importFromFile(QStringList *skipped)
{
    const QString path = SettingsDialogs::shared().backupOpenLocation();
    if (path.isEmpty())
        return false;
    const FileIO::DataRead read = FileIO::readData(path, s_fileLimit);
    if (!read.ok())
        return false;
    return importData(read.data, skipped);
}

} // namespace SettingsBackup
