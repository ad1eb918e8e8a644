#pragma once

#include "Core/sync/records/SyncRecord.h"

#include <QMap>
#include <QString>

#include <optional>

// A failure of the sync server or of the way to it, by the engine's codes.
struct CloudError {
    enum Code {
        partialFailure = 2,
        cannotConnect = 3,
        connectionLost = 4,
        serverUnavailable = 6,
        notAuthenticated = 9,
        permission = 10,
        unknownItem = 11,
        invalidArguments = 12,
        serverRecordChanged = 14,
        assetChanged = 17,
        cancelled = 20,
        changeTokenExpired = 21,
        quotaExceeded = 25,
        zoneNotFound = 26,
        limitExceeded = 27,
        zoneDeletedByUser = 28,
        unreadableRecord = 101,
        noKey = 102,
    };

    int code = serverUnavailable;
    QString message; // for the log; never carries a password
    QString description;
    QMap<QString, int> partialErrorsByItemID; // record name to the item's code
    std::optional<SyncRecord> serverRecord; // for 14: the server's copy, opened and checked
    // For 25: the bytes the refused item still needed on the server, as far as they are known
    // (0: not known).
    qint64 bytesWanted = 0;

    friend bool operator==(const CloudError &, const CloudError &) = default;
};
