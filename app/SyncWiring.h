#pragma once

#include "Core/sync/SyncSetup.h"
#include "app/shell/SyncStart.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class PgCloudDatabase;

// The sync engine wired to this computer: the server named in the defaults ("syncServer"), the
// password and the root keys from the secret store (the database layer's listening connection
// brings the other computers' news), the models that re-read applied settings, and the start at
// launch. With no server set up, the engine gets no database layer until the settings' sync
// section sets one up through the same steps as `norvane --sync-setup`.
class EngineSyncStart final : public QObject, public SyncStart
{
    Q_OBJECT

public:
    EngineSyncStart();
    ~EngineSyncStart() override;

    void setBusyProvider(std::function<bool()> provider) override;
    void start() override;

private:
    static QCoro::Task<SyncSetup::Result> setUp(QPointer<EngineSyncStart> self, SyncSetup::Request request);
    // A database layer for these options, handed to the engine in place of the old one.
    void connectTo(const QMap<QString, QString> &options);

    std::unique_ptr<PgCloudDatabase> m_database;
};

// `norvane --sync-setup`: asks on the terminal for the server, the password and the passphrase
// (never taken from the arguments), joins the server, keeps the answers and switches sync on.
// The exit status of the process.
int runSyncSetup(int argc, char **argv);
