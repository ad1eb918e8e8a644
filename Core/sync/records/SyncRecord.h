#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The one zone every record lives in.
inline const QString kSyncZone = QStringLiteral("NorvaneZone");

struct SyncRecordID {
    QString zone = kSyncZone;
    QString name;

    friend bool operator==(const SyncRecordID &, const SyncRecordID &) = default;
};

// A file a record carries. Sending: the file in place in the storage root, with the SHA-256 of
// the bytes the builder read when it remembered them (the upload must carry those bytes or
// fail). Receiving: a verified temporary file, or no path when the download failed.
struct SyncAsset {
    QString path;
    QByteArray sha256;

    [[nodiscard]] bool hasFile() const { return !path.isEmpty(); }
    friend bool operator==(const SyncAsset &, const SyncAsset &) = default;
};

// What the server keeps of a record besides its fields: its change tag and times.
struct SyncSystemFields {
    QString tag; // empty: the server has never seen this record
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;
    QString modifiedBy; // the device that made the last change
    // Opened here only, never cached: the save was built on an older version of the record than
    // one this computer already took, so its base is not the one this computer merges against.
    bool builtOnOlder = false;
    // Never cached: the digests of the texts a save was built on (RecordSealer::Lineage), set by
    // the builder of one this computer sends and kept on one opened as built on an older version.
    QByteArray builtOn;

    friend bool operator==(const SyncSystemFields &, const SyncSystemFields &) = default;
};

// One record of the sync zone: identity, type, an optional parent (a record name of the same
// zone, never followed by deletions) and typed fields. A field that is not there reads as none
// whatever the type asked for; a field of another type too.
class SyncRecord
{
public:
    using Value = std::variant<QString, qint64, double, QDateTime, SyncAsset>;

    SyncRecord() = default;
    SyncRecord(QString type, QString name);

    [[nodiscard]] const SyncRecordID &id() const { return m_id; }
    [[nodiscard]] const QString &name() const { return m_id.name; }
    [[nodiscard]] const QString &type() const { return m_type; }
    [[nodiscard]] const std::optional<QString> &parent() const { return m_parent; }
    // The zone a record opened from: its name alone does not say which.
    void setZone(const QString &zone) { m_id.zone = zone; }
    void setParent(const std::optional<QString> &recordName) { m_parent = recordName; }

    [[nodiscard]] SyncSystemFields &system() { return m_system; }
    [[nodiscard]] const SyncSystemFields &system() const { return m_system; }

    void setString(const QString &key, const QString &value) { m_fields.insert(key, value); }
    void setInt(const QString &key, qint64 value) { m_fields.insert(key, value); }
    void setDouble(const QString &key, double value) { m_fields.insert(key, value); }
    void setDate(const QString &key, const QDateTime &value) { m_fields.insert(key, value.toUTC()); }
    void setAsset(const QString &key, const SyncAsset &value) { m_fields.insert(key, value); }
    // An absent value: the field is sent as cleared.
    void remove(const QString &key) { m_fields.remove(key); }

    [[nodiscard]] std::optional<QString> string(const QString &key) const { return get<QString>(key); }
    [[nodiscard]] std::optional<qint64> integer(const QString &key) const { return get<qint64>(key); }
    [[nodiscard]] std::optional<double> real(const QString &key) const { return get<double>(key); }
    [[nodiscard]] std::optional<QDateTime> date(const QString &key) const { return get<QDateTime>(key); }
    [[nodiscard]] std::optional<SyncAsset> asset(const QString &key) const { return get<SyncAsset>(key); }
    [[nodiscard]] bool contains(const QString &key) const { return m_fields.contains(key); }
    [[nodiscard]] QStringList keys() const { return m_fields.keys(); }
    [[nodiscard]] const QMap<QString, Value> &fields() const { return m_fields; }

    // The same identity, type and system fields, without any field value: what the record
    // cache keeps. Dates as milliseconds since 1970.
    [[nodiscard]] QJsonObject systemJson() const;
    // None unless the object holds a zone, a name and a type as texts.
    [[nodiscard]] static std::optional<SyncRecord> fromSystemJson(const QJsonObject &object);

    friend bool operator==(const SyncRecord &, const SyncRecord &) = default;

private:
    template <typename T> std::optional<T> get(const QString &key) const
    {
        const auto it = m_fields.constFind(key);
        if (it == m_fields.constEnd())
            return std::nullopt;
        if (const T *value = std::get_if<T>(&it.value()))
            return *value;
        return std::nullopt;
    }

    SyncRecordID m_id;
    QString m_type;
    std::optional<QString> m_parent;
    SyncSystemFields m_system;
    QMap<QString, Value> m_fields;
};

// The record types.
namespace SyncRecordType {
inline const QString meeting = QStringLiteral("Meeting");
inline const QString project = QStringLiteral("Project");
inline const QString person = QStringLiteral("Person");
inline const QString settings = QStringLiteral("Settings");
inline const QString attachment = QStringLiteral("Attachment");
inline const QString audio = QStringLiteral("Audio");
} // namespace SyncRecordType
