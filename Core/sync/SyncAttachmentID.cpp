/*
 * Derives record names from the meeting id and file name alone, so computers that share a meeting
 * arrive at the same name without a lookup.
 */
#include "Core/sync/SyncAttachmentID.h"

#include "Core/sync/records/SyncRecordName.h"
#include "platform/crypto/Crypto.h"

namespace {

QString digestName(const QString &prefix, const QString &text)
{
    // The digest is cut before the hex step: 16 bytes become 32 digits.
    return prefix + QString::fromLatin1(Crypto::sha256(text.toUtf8()).left(16).toHex());
}

} // namespace

namespace SyncAttachmentID {

QString recordName(const QString &meeting, const QString &name)
{
    return digestName(SyncRecordName::attachmentPrefix, meeting + QLatin1Char('/') + name);
}

} // namespace SyncAttachmentID

namespace SyncAudioID {

QString recordName(const QString &meeting)
{
    return digestName(SyncRecordName::audioPrefix, QStringLiteral("audio/") + meeting);
}

} // namespace SyncAudioID
