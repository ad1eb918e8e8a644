/*
 * Flattens the current sync store into one sorted map of keys and bytes, so that a test can take
 * the view before and after a step and compare the two with a single equality. It only reads,
 * going through bases, records, attachments, audio and transcripts in turn, and the distinct key
 * prefixes keep entries of different kinds from overwriting each other.
 */
#pragma once

#include "Core/base/Json.h"
#include "Core/sync/SyncStore.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

// What the sync store of the current application-support folder holds, keyed as the files it
// took the place of, for tests that compare what the sync remembers: "shadow/<owner>/<slot>"
// (the text), "records/<name>.ckrec" (the system fields), and one key an index entry,
// "attachments.json/<record name>", "audio-sync.json/<record name>" and
// "transcripts.json/<meeting>/<file>".
inline QMap<QString, QByteArray> syncStoreView()
{
    // Asked for on each call, so the view follows the folder that is current at that moment.
    SyncStore &store = SyncStore::current();
    QMap<QString, QByteArray> view;
    for (const QString &owner : store.owners()) {
        const QHash<QString, QString> bases = store.basesOf(owner);
        for (auto it = bases.constBegin(); it != bases.constEnd(); ++it)
            view.insert(QStringLiteral("shadow/") + owner + QLatin1Char('/') + it.key(), it.value().toUtf8());
    }
    for (auto it = store.records().constBegin(); it != store.records().constEnd(); ++it) {
        const std::optional<SyncRecord> record = store.record(it.key());
        // A record that is listed but does not decode keeps its key with empty bytes, so it still
        // differs from one that is absent.
        view.insert(QStringLiteral("records/") + it.key() + QStringLiteral(".ckrec"),
            record ? Json::write(record->systemJson()) : QByteArray());
    }
    for (auto it = store.attachments().constBegin(); it != store.attachments().constEnd(); ++it) {
        // The view holds these four values; a change in an attachment's sha256 alone does not show
        // in it.
        view.insert(QStringLiteral("attachments.json/") + it.key(),
            Json::write(QJsonObject{{QStringLiteral("meeting"), it->meeting},
                {QStringLiteral("name"), it->name},
                {QStringLiteral("size"), it->size},
                {QStringLiteral("mtime"), it->mtime}}));
    }
    for (auto it = store.audio().constBegin(); it != store.audio().constEnd(); ++it) {
        view.insert(QStringLiteral("audio-sync.json/") + it.key(),
            Json::write(QJsonObject{{QStringLiteral("meeting"), it->meeting},
                {QStringLiteral("size"), it->size},
                {QStringLiteral("mtime"), it->mtime}}));
    }
    for (auto meeting = store.transcripts().constBegin(); meeting != store.transcripts().constEnd(); ++meeting) {
        for (auto file = meeting->constBegin(); file != meeting->constEnd(); ++file) {
            // The digest is raw bytes, so it is written as hex to fit into a JSON string.
            view.insert(QStringLiteral("transcripts.json/") + meeting.key() + QLatin1Char('/') + file.key(),
                Json::write(QJsonObject{{QStringLiteral("size"), file->size},
                    {QStringLiteral("mtime"), file->mtime},
                    {QStringLiteral("sha256"), QString::fromLatin1(file->sha256.toHex())}}));
        }
    }
    return view;
}
