#pragma once

#include <QMap>
#include <QString>

class Defaults;

// The records whose copy on the server does not open with the account's keys. This computer's
// copy of each is held out of the scan, so that no pass fails over it again and again, until
// the user replaces the server's copy with it, or a readable version arrives. Kept under
// "syncDamagedRecords": record name to the change tag of the damaged row on the server.
class SyncDamaged
{
public:
    explicit SyncDamaged(Defaults &defaults);

    [[nodiscard]] QMap<QString, qint64> all() const;
    [[nodiscard]] bool contains(const QString &recordName) const;
    // True when the set changed.
    bool mark(const QString &recordName, qint64 serverTag);
    bool clear(const QString &recordName);
    bool clearAll();

private:
    void store(const QMap<QString, qint64> &damaged);

    Defaults &m_defaults;
};
