#pragma once

#include "Core/ai/SecretFileStore.h"
#include "Core/ai/SecretStore.h"
#include "Core/services/ShareConfig.h"
#include "Core/sync/SyncEngine.h"
#include "platform/filemanager/FolderRevealer.h"
#include "tests/support/TestEnv.h"
#include "ui/settings/SettingsDialogs.h"
#include "ui/settings/StorageSectionModel.h"

#include <QStringList>

#include <memory>

// The panels of the storage page, answered by the test; every question asked is counted.
class DialogsFake : public SettingsDialogs
{
public:
    QString backupSaveLocation() override
    {
        ++asked;
        return savePath;
    }
    QString backupOpenLocation() override
    {
        ++asked;
        return openPath;
    }
    QString exportFolder() override
    {
        ++asked;
        return folder;
    }

    QString savePath;
    QString openPath;
    QString folder;
    int asked = 0;
};

// The folders the file manager was asked to show.
class RevealerFake : public FolderRevealer
{
public:
    void reveal(const QString &folder) override { revealed.append(folder); }
    QStringList revealed;
};

// The storage page's world: keys and the share token in secret files of the test's own, the
// panels and the file manager answered by the test.
class StorageFixture : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        writeFile(tempPath(QStringLiteral("machine-id")), "0123456789abcdef0123456789abcdef\n");
        SecretStore::setBackend(std::make_unique<SecretFileStore>(tempPath(QStringLiteral("keys")),
            tempPath(QStringLiteral("machine-id"))));
        ShareConfig::setTokenStore(nullptr);
        dialogs = std::make_shared<DialogsFake>();
        SettingsDialogs::setShared(dialogs);
        revealer = std::make_shared<RevealerFake>();
        StorageSectionModel::setRevealer(revealer);
    }
    void TearDown() override
    {
        StorageSectionModel::setRevealer(nullptr);
        StorageSectionModel::setSyncAvailableForTesting(std::nullopt);
        SettingsDialogs::setShared(nullptr);
        ShareConfig::setTokenStore(nullptr);
        SecretStore::setBackend(nullptr);
        SyncEngine::shared().setStateForTesting({});
        NorvaneTest::TearDown();
    }

    std::shared_ptr<DialogsFake> dialogs;
    std::shared_ptr<RevealerFake> revealer;
};
