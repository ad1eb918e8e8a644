// The key files, which a copied disk or another program may leave damaged: a file never
// fails the reader, and a saved key always reads back as itself.
#include "Core/ai/SecretFileStore.h"
#include "Core/base/FileIO.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

QString s_folder;
QString s_machineID;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QString home = Fuzz::isolate();
    s_folder = home + QStringLiteral("/keys");
    s_machineID = home + QStringLiteral("/machine-id");
    (void)FileIO::writeData(s_machineID, "0123456789abcdef0123456789abcdef\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SecretFileStore store(s_folder, s_machineID);
    const QString account = QStringLiteral("provider/account");
    (void)store.load(account); // creates the folder
    const QByteArray bytes = Fuzz::bytes(data, size);
    (void)FileIO::writeData(store.filePath(account), bytes);
    if (const std::optional<QString> read = store.load(account); read && !Fuzz::isWellFormed(*read))
        Fuzz::fail("secrets", "half of a surrogate pair in a key", *read);

    // The bytes as a key of their own, and as an account name.
    const QString secret = Fuzz::text(data, size);
    if (store.save(secret, account) && store.load(account) != secret)
        Fuzz::fail("secrets", "a saved key reads back differently", secret);
    const QString other = secret.left(64);
    if (!other.isEmpty() && store.save(QStringLiteral("k"), other)) {
        if (store.load(other) != QStringLiteral("k"))
            Fuzz::fail("secrets", "a key saved under this account reads back differently", other);
        (void)store.remove(other);
    }
    return 0;
}
