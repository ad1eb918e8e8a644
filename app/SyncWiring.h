#pragma once

#include "app/shell/SyncStart.h"

#include <QObject>

#include <functional>
#include <memory>

class PgCloudDatabase;
class PgListener;

// The sync engine wired to this computer: the server named in the defaults ("syncServer"), the
// password and the root keys from the secret store, the listening connection whose news start
// a pass, and the start at launch. With no server set up, the engine gets no database layer.
class EngineSyncStart final : public QObject, public SyncStart
{
    Q_OBJECT

public:
    EngineSyncStart();
    ~EngineSyncStart() override;

    void setBusyProvider(std::function<bool()> provider) override;
    void start() override;

private:
    void followStatus();

    std::unique_ptr<PgCloudDatabase> m_database;
    std::unique_ptr<PgListener> m_listener;
    bool m_listenedOnce = false;
};

// `norvane --sync-setup`: asks on the terminal for the server, the password and the passphrase
// (never taken from the arguments), joins the server, keeps the answers and switches sync on.
// The exit status of the process.
int runSyncSetup(int argc, char **argv);
