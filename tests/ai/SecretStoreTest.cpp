#include "Core/ai/SecretStore.h"
#include "Core/ai/SecretBackend.h"
#include "Core/ai/SecretFileStore.h"
#include "Core/base/Log.h"
#include "platform/crypto/Crypto.h"
#include "platform/secrets/SecretServiceBackend.h"
#include "tests/ai/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <memory>

#include <sys/stat.h>

namespace {

// Pinned: changing either text makes every stored key unreadable.
const QString pinnedSalt = QStringLiteral("norvane.v1.chiavi-segrete.4e7a1c");
const QString pinnedFallback = QStringLiteral("norvane-archivio-chiavi");
const QString machine = QStringLiteral("0123456789abcdef0123456789abcdef");

mode_t modeOf(const QString &path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

class SecretFileStoreTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_machineFile = tempPath(QStringLiteral("machine-id"));
        writeFile(m_machineFile, machine.toLatin1() + "\n");
        m_folder = tempPath(QStringLiteral("support/keys"));
        QDir().mkpath(tempPath(QStringLiteral("support")));
    }

    SecretFileStore store() const { return SecretFileStore(m_folder, m_machineFile); }
    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    QString m_machineFile;
    QString m_folder;
};

TEST_F(SecretFileStoreTest, FileIsOneSealedBoxUnderTheSaltAndMachineKey)
{
    SecretFileStore s = store();
    ASSERT_TRUE(s.save(QStringLiteral("sk-ant-è"), QStringLiteral("anthropic-api-key")));

    const QByteArray bytes = readFile(file(QStringLiteral("anthropic-api-key.dat")));
    const QByteArray plain = QStringLiteral("sk-ant-è").toUtf8();
    ASSERT_EQ(bytes.size(), 12 + plain.size() + 16);
    EXPECT_EQ(SecretFileStore::salt, pinnedSalt);
    EXPECT_EQ(SecretFileStore::salt.size(), 32);
    EXPECT_EQ(SecretFileStore::fallbackMachineID, pinnedFallback);
    EXPECT_EQ(SecretFileStore::fallbackMachineID.size(), 23);

    // Opened independently: nonce first, tag last, key SHA-256(salt + machine id), no AAD.
    const QByteArray key = Crypto::sha256((pinnedSalt + machine).toUtf8());
    const Crypto::SealedBox box{bytes.left(12), bytes.mid(12, plain.size()), bytes.right(16)};
    EXPECT_EQ(Crypto::aesGcmOpen(key, box), plain);

    // A file made by hand in the same layout loads.
    const auto sealed = Crypto::aesGcmSeal(key, "  sk-proj-1\n", QByteArray(12, '\x07'));
    ASSERT_TRUE(sealed);
    writeFile(file(QStringLiteral("apikey-openai.dat")), QByteArray(12, '\x07') + sealed->ciphertext + sealed->tag);
    EXPECT_EQ(s.load(QStringLiteral("apikey-openai")), QStringLiteral("  sk-proj-1\n"));
}

TEST_F(SecretFileStoreTest, NewNonceOnEveryWrite)
{
    SecretFileStore s = store();
    ASSERT_TRUE(s.save(QStringLiteral("same"), QStringLiteral("a")));
    const QByteArray first = readFile(file(QStringLiteral("a.dat")));
    ASSERT_TRUE(s.save(QStringLiteral("same"), QStringLiteral("a")));
    const QByteArray second = readFile(file(QStringLiteral("a.dat")));
    EXPECT_NE(first.left(12), second.left(12));
    EXPECT_NE(first, second);
}

TEST_F(SecretFileStoreTest, SlashesInAccountNamesBecomeUnderscores)
{
    EXPECT_EQ(SecretFileStore::fileName(QStringLiteral("team/a/key")), QStringLiteral("team_a_key.dat"));
    SecretFileStore s = store();
    ASSERT_TRUE(s.save(QStringLiteral("v"), QStringLiteral("team/a/key")));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("team_a_key.dat"))));
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("team_a_key.dat")});
    EXPECT_EQ(s.load(QStringLiteral("team/a/key")), QStringLiteral("v"));
}

TEST_F(SecretFileStoreTest, DamagedShortOrForeignFilesLoadAsAbsent)
{
    SecretFileStore s = store();
    ASSERT_TRUE(s.save(QStringLiteral("secret"), QStringLiteral("k")));
    const QByteArray good = readFile(file(QStringLiteral("k.dat")));
    for (qsizetype i = 0; i < good.size(); ++i) {
        QByteArray bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        writeFile(file(QStringLiteral("k.dat")), bad);
        EXPECT_FALSE(s.load(QStringLiteral("k"))) << "byte " << i;
    }
    for (qsizetype size : {0, 1, 27}) {
        writeFile(file(QStringLiteral("k.dat")), good.left(size));
        EXPECT_FALSE(s.load(QStringLiteral("k"))) << size;
    }

    writeFile(file(QStringLiteral("k.dat")), good);
    EXPECT_EQ(s.load(QStringLiteral("k")), QStringLiteral("secret"));
    writeFile(m_machineFile, "another-machine\n");
    EXPECT_FALSE(s.load(QStringLiteral("k")));
    EXPECT_FALSE(s.load(QStringLiteral("missing")));
}

TEST_F(SecretFileStoreTest, MissingMachineIdentifierUsesTheFallbackForBothWays)
{
    for (const QByteArray &content : {QByteArray(), QByteArray("\n  \n"), QByteArray("\xff\xfe")}) {
        QFile::remove(m_machineFile);
        if (!content.isNull())
            writeFile(m_machineFile, content);
        SecretFileStore s = store();
        EXPECT_EQ(s.machineID(), pinnedFallback);
        ASSERT_TRUE(s.save(QStringLiteral("x1"), QStringLiteral("k")));
        EXPECT_EQ(s.load(QStringLiteral("k")), QStringLiteral("x1"));
        const QByteArray bytes = readFile(file(QStringLiteral("k.dat")));
        const Crypto::SealedBox box{bytes.left(12), bytes.mid(12, 2), bytes.right(16)};
        EXPECT_EQ(Crypto::aesGcmOpen(Crypto::sha256((pinnedSalt + pinnedFallback).toUtf8()), box), "x1");
    }
}

TEST_F(SecretFileStoreTest, EmptySecretIsWrittenAndReadsAsAbsentThroughTheStore)
{
    SecretStore::setBackend(std::make_unique<SecretFileStore>(m_folder, m_machineFile));
    EXPECT_TRUE(SecretStore::save(QString(), QStringLiteral("k")));
    EXPECT_EQ(readFile(file(QStringLiteral("k.dat"))).size(), 28);
    EXPECT_FALSE(SecretStore::load(QStringLiteral("k")));

    EXPECT_TRUE(SecretStore::save(QStringLiteral(" \t\n "), QStringLiteral("k")));
    EXPECT_FALSE(SecretStore::load(QStringLiteral("k")));

    EXPECT_TRUE(SecretStore::save(QStringLiteral(" sk-123\n"), QStringLiteral("k")));
    EXPECT_EQ(store().load(QStringLiteral("k")), QStringLiteral(" sk-123\n")); // stored untrimmed
    EXPECT_EQ(SecretStore::load(QStringLiteral("k")), QStringLiteral("sk-123"));

    EXPECT_TRUE(SecretStore::remove(QStringLiteral("k")));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("k.dat"))));
    EXPECT_TRUE(SecretStore::remove(QStringLiteral("k"))); // nothing to remove
    EXPECT_TRUE(SecretStore::remove(QStringLiteral("never-saved")));
    EXPECT_FALSE(SecretStore::load(QStringLiteral("k")));
    SecretStore::setBackend(nullptr);
}

TEST_F(SecretFileStoreTest, FolderAndFilesAreOwnerOnlyWhateverTheUmask)
{
    const mode_t saved = ::umask(0);
    SecretFileStore s = store();
    ASSERT_TRUE(s.save(QStringLiteral("v"), QStringLiteral("k")));
    EXPECT_EQ(modeOf(m_folder), 0700u);
    EXPECT_EQ(modeOf(file(QStringLiteral("k.dat"))), 0600u);

    // An older file and folder with wider permissions are tightened.
    ::chmod(QFile::encodeName(file(QStringLiteral("k.dat"))).constData(), 0644);
    ::chmod(QFile::encodeName(m_folder).constData(), 0755);
    ASSERT_TRUE(s.save(QStringLiteral("w"), QStringLiteral("k")));
    ::umask(saved);
    EXPECT_EQ(modeOf(m_folder), 0700u);
    EXPECT_EQ(modeOf(file(QStringLiteral("k.dat"))), 0600u);
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("k.dat")});
    EXPECT_EQ(s.load(QStringLiteral("k")), QStringLiteral("w"));
}

TEST_F(SecretFileStoreTest, UnusableFolderFailsQuietlyAndKeepsNothing)
{
    writeFile(m_folder, "not a folder");
    SecretFileStore s = store();
    EXPECT_FALSE(s.save(QStringLiteral("v"), QStringLiteral("k")));
    EXPECT_FALSE(s.load(QStringLiteral("k")));
    EXPECT_TRUE(s.remove(QStringLiteral("k"))); // nothing can be there
    EXPECT_EQ(readFile(m_folder), "not a folder");

    // The store passes the failure on.
    SecretStore::setBackend(std::make_unique<SecretFileStore>(m_folder, m_machineFile));
    EXPECT_FALSE(SecretStore::save(QStringLiteral("v"), QStringLiteral("k")));
    SecretStore::setBackend(nullptr);
}

// A keys folder that is a link to someone else's folder: no key is written there, its mode is
// left alone, and a log line says why keys cannot be kept.
TEST_F(SecretFileStoreTest, LinkedKeysFolderIsRefusedAndLeftAlone)
{
    const QString target = tempPath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(target));
    ::chmod(QFile::encodeName(target).constData(), 0755);
    ASSERT_TRUE(QFile::link(target, m_folder));
    QStringList lines;
    Log::setSinkForTests([&lines](Log::Area, const QString &text) { lines.append(text); });
    SecretFileStore s = store();
    const bool saved = s.save(QStringLiteral("v"), QStringLiteral("k"));
    const std::optional<QString> loaded = s.load(QStringLiteral("k"));
    Log::setSinkForTests({});
    EXPECT_FALSE(saved);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(modeOf(target), 0755u);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(QStringLiteral("collegamento"))) << lines.first().toStdString();
}

TEST_F(SecretFileStoreTest, StandardFolderIsKeysInTheApplicationSupportFolder)
{
    SecretFileStore s(QString(), m_machineFile);
    ASSERT_TRUE(s.save(QStringLiteral("v"), QStringLiteral("apikey-gemini")));
    const QString expected = dataHome() + QStringLiteral("/Norvane/keys/apikey-gemini.dat");
    EXPECT_EQ(s.filePath(QStringLiteral("apikey-gemini")), expected);
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_EQ(modeOf(dataHome() + QStringLiteral("/Norvane/keys")), 0700u);
    EXPECT_EQ(s.load(QStringLiteral("apikey-gemini")), QStringLiteral("v"));
}

class SecretStoreFallbackTest : public NorvaneTest
{
};

TEST_F(SecretStoreFallbackTest, WithoutASecretServiceTheKeyFilesAreUsed)
{
    // No session bus: the harness's bus address leads nowhere.
    ASSERT_FALSE(SecretServiceBackend::isAvailable());
    SecretStore::setBackend(nullptr);
    EXPECT_TRUE(SecretStore::save(QStringLiteral("sk-file"), QStringLiteral("apikey-openai")));
    const QString path = dataHome() + QStringLiteral("/Norvane/keys/apikey-openai.dat");
    EXPECT_EQ(readFile(path).size(), 12 + 7 + 16);
    EXPECT_EQ(SecretStore::load(QStringLiteral("apikey-openai")), QStringLiteral("sk-file"));
    EXPECT_TRUE(SecretStore::remove(QStringLiteral("apikey-openai")));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Stands in for the desktop's Secret Service; the test keeps the state to look into it.
struct ServiceState {
    QMap<QString, QString> items;
    bool working = true; // false: every call fails, as with a locked keyring or a lost bus
    int calls = 0;
};

class FakeSecretService final : public SecretBackend
{
public:
    explicit FakeSecretService(std::shared_ptr<ServiceState> state)
        : m_state(std::move(state))
    {
    }

    bool save(const QString &secret, const QString &account) override
    {
        ++m_state->calls;
        if (m_state->working)
            m_state->items.insert(account, secret);
        return m_state->working;
    }

    std::optional<QString> load(const QString &account) override
    {
        ++m_state->calls;
        if (!m_state->working || !m_state->items.contains(account))
            return std::nullopt;
        return m_state->items.value(account);
    }

    bool remove(const QString &account) override
    {
        ++m_state->calls;
        if (m_state->working)
            m_state->items.remove(account);
        return m_state->working;
    }

private:
    std::shared_ptr<ServiceState> m_state;
};

// The store's automatic choice with the fake service and key files in the test's folder.
class SecretStorePreferenceTest : public SecretFileStoreTest
{
protected:
    void TearDown() override
    {
        SecretStore::setBackend(nullptr);
        SecretFileStoreTest::TearDown();
    }

    void choose(bool serviceAvailable)
    {
        SecretStore::setBackend(SecretStore::automaticBackend(serviceAvailable,
            std::make_unique<FakeSecretService>(m_service),
            std::make_unique<SecretFileStore>(m_folder, m_machineFile)));
    }

    QStringList keyFiles() const { return QDir(m_folder).entryList(QDir::Files | QDir::Hidden); }

    std::shared_ptr<ServiceState> m_service = std::make_shared<ServiceState>();
};

const QString openaiAccount = QStringLiteral("apikey-openai");

TEST_F(SecretStorePreferenceTest, WithTheServiceKeysLiveThereAndNoKeyFileIsWritten)
{
    choose(true);
    EXPECT_TRUE(SecretStore::save(QStringLiteral("sk-service"), openaiAccount));
    EXPECT_EQ(m_service->items, (QMap<QString, QString>{{openaiAccount, QStringLiteral("sk-service")}}));
    EXPECT_EQ(keyFiles(), QStringList());
    EXPECT_EQ(SecretStore::load(openaiAccount), QStringLiteral("sk-service"));
    EXPECT_TRUE(SecretStore::remove(openaiAccount));
    EXPECT_TRUE(m_service->items.isEmpty());
    EXPECT_EQ(SecretStore::load(openaiAccount), std::nullopt);
}

TEST_F(SecretStorePreferenceTest, WithoutTheServiceKeysAreKeyFilesAndTheServiceIsNeverAsked)
{
    choose(false);
    EXPECT_TRUE(SecretStore::save(QStringLiteral("sk-file"), openaiAccount));
    EXPECT_EQ(keyFiles(), QStringList{QStringLiteral("apikey-openai.dat")});
    EXPECT_EQ(readFile(file(QStringLiteral("apikey-openai.dat"))).size(), 12 + 7 + 16);
    EXPECT_EQ(store().load(openaiAccount), QStringLiteral("sk-file")); // the file form, read on its own
    EXPECT_EQ(SecretStore::load(openaiAccount), QStringLiteral("sk-file"));
    EXPECT_TRUE(SecretStore::remove(openaiAccount));
    EXPECT_EQ(keyFiles(), QStringList());
    EXPECT_EQ(m_service->calls, 0);
}

TEST_F(SecretStorePreferenceTest, LoadAsksTheServiceFirstThenTheKeyFile)
{
    choose(true);
    // A key file from before the service was there.
    ASSERT_TRUE(store().save(QStringLiteral("sk-old-file"), openaiAccount));
    EXPECT_EQ(SecretStore::load(openaiAccount), QStringLiteral("sk-old-file"));

    m_service->items.insert(openaiAccount, QStringLiteral("sk-service"));
    EXPECT_EQ(SecretStore::load(openaiAccount), QStringLiteral("sk-service"));

    m_service->working = false;
    EXPECT_EQ(SecretStore::load(openaiAccount), QStringLiteral("sk-old-file"));
}

TEST_F(SecretStorePreferenceTest, SavingMovesAKeyIntoTheServiceAndFallsBackToTheFileWhenItFails)
{
    choose(true);
    ASSERT_TRUE(store().save(QStringLiteral("sk-old-file"), openaiAccount));
    EXPECT_TRUE(SecretStore::save(QStringLiteral("sk-new"), openaiAccount));
    EXPECT_EQ(m_service->items.value(openaiAccount), QStringLiteral("sk-new"));
    EXPECT_EQ(keyFiles(), QStringList()); // no stale copy stays behind

    // The service refuses the save: the key is kept in a file rather than lost.
    m_service->working = false;
    EXPECT_TRUE(SecretStore::save(QStringLiteral("sk-fallback"), QStringLiteral("apikey-gemini")));
    EXPECT_EQ(store().load(QStringLiteral("apikey-gemini")), QStringLiteral("sk-fallback"));
    m_service->working = true;
    EXPECT_EQ(SecretStore::load(QStringLiteral("apikey-gemini")), QStringLiteral("sk-fallback"));

    // Removing clears both places.
    m_service->items.insert(QStringLiteral("apikey-gemini"), QStringLiteral("sk-service"));
    EXPECT_TRUE(SecretStore::remove(QStringLiteral("apikey-gemini")));
    EXPECT_FALSE(m_service->items.contains(QStringLiteral("apikey-gemini")));
    EXPECT_EQ(keyFiles(), QStringList());
    EXPECT_EQ(SecretStore::load(QStringLiteral("apikey-gemini")), std::nullopt);
}

} // namespace
