#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

// The project manifest "_folders.json" at the storage root: the user's order of projects,
// deletion tombstones, colours, colour tombstones and one stable identifier per project.
// It travels with the library; the sync engine reads and writes it too. Names are kept in
// NFC; tombstones and identifiers are keyed by ProjectNames::key().
struct FoldersManifest {
    QStringList folders;
    QMap<QString, QDateTime> tombstones;
    QMap<QString, QString> colors;
    QMap<QString, QDateTime> colorTombstones;
    QMap<QString, QString> ids;

    friend bool operator==(const FoldersManifest &, const FoldersManifest &) = default;

    // A tombstone lives for 60 days.
    static constexpr qint64 tombstoneLifetimeSeconds = 5184000;
    // Live while strictly later than `now` minus the lifetime.
    [[nodiscard]] static bool isLive(const QDateTime &tombstone, const QDateTime &now);

    [[nodiscard]] static QString path(); // "_folders.json" at the storage root

    // Never fails: a missing, unreadable or unparsable file is an empty manifest, and a
    // field of the wrong type reads as empty on its own. The older bare array of names is
    // accepted as the list.
    [[nodiscard]] static FoldersManifest read();
    // For writers: a missing (or blank) file is the empty manifest; one that is there but
    // cannot be read or parsed (cut short, a link, too large) is damaged.
    [[nodiscard]] static bool isDamaged();
    // Moves a damaged file aside as "_folders.json.damaged-<seconds>" (one log line), so that
    // the next write starts afresh without losing it, and tells the user; when it did, what of
    // it could still be read (salvage()).
    static std::optional<FoldersManifest> setAsideIfDamaged();
    [[nodiscard]] static FoldersManifest parse(const QByteArray &bytes);
    // The fields of a damaged file that still read whole (a file cut short keeps all but its
    // last): each known key's value, parsed on its own.
    [[nodiscard]] static FoldersManifest salvage(const QByteArray &bytes);

    // Gives every listed project an identifier (one sync line per one minted), then writes
    // the file unless its bytes would stay the same. False (and logged) when the write failed
    // or was refused: a damaged file is never written over.
    static bool write(FoldersManifest manifest);
    // The stored byte form: compact, sorted keys; "colors", "colorTombstones" and "ids"
    // only when not empty.
    [[nodiscard]] static QByteArray bytes(const FoldersManifest &manifest);

    // SHA-256 of the lower-cased UTF-8 name, first 16 bytes as upper-case hex in 8-4-4-4-12.
    [[nodiscard]] static QString stableProjectID(const QString &name);
    // The stored identifier, or a derived one that is stored (the name stays unlisted).
    [[nodiscard]] static QString projectID(const QString &forFolder);
};
