// The transfer of files: sealed in 4 MiB chunks, read, hashed and sealed on the work queue while
// the chunk before travels, and opened and written the same way while the next one comes, so a
// file is never held whole and a 200 MiB recording takes a few chunks of memory.
#include "Core/sync/cloud/CloudEngine.h"

#include "Core/base/Log.h"
#include "platform/crypto/Crypto.h"

#include <QFile>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CloudError assetChangedError()
{
    return CloudError{.code = CloudError::assetChanged, .message = QStringLiteral("il file è cambiato")};
}

void logAltered()
{
    Log::line(Log::Area::sync, QStringLiteral("⚠️ file arrivato alterato o incompleto: scartato"));
}

// A file descriptor closed with its owner.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f)
        : fd(f)
    {
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Up to `size` bytes from the descriptor; fewer only at its end. None on a read error.
std::optional<QByteArray> readUpTo(int fd, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    bytes.resize(done);
    return bytes;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

// The chunks of one file to send, in order, one at a time on the work queue: each read, added to
// the hash of what is sent, and sealed when the server lacks it. Owned by the upload and by the
// task at work, so an upload that ends early leaves nothing dangling.
class ChunkReader
{
public:
    struct Piece {
        bool ok = false;
        QByteArray sealed; // empty for a chunk the server holds already
    };

    ChunkReader(const QString &path, RecordSealer seal, QByteArray sha256)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
        , m_seal(std::move(seal))
        , m_sha256(std::move(sha256))
    {
        struct stat info {
        };
        if (m_fd.fd >= 0 && ::fstat(m_fd.fd, &info) == 0 && S_ISREG(info.st_mode))
            m_size = info.st_size;
    }

    [[nodiscard]] qint64 size() const { return m_size; }
    [[nodiscard]] int chunks() const { return RecordSealer::chunkCount(m_size); }

    Piece next(int index, bool seal)
    {
        const std::optional<QByteArray> plain = readUpTo(m_fd.fd, RecordSealer::assetChunkSize);
        if (!plain)
            return {};
        m_hash.addData(*plain);
        return Piece{.ok = true, .sealed = seal ? m_seal.sealChunk(m_sha256, index, chunks(), *plain) : QByteArray()};
    }
    // After the last chunk: the SHA-256 of the bytes read.
    [[nodiscard]] QByteArray digest() { return m_hash.result(); }

private:
    Descriptor m_fd;
    RecordSealer m_seal;
    QByteArray m_sha256;
    qint64 m_size = -1;
    Crypto::Sha256 m_hash;
};

// The chunks of one file that arrive, opened, hashed and written in order on the work queue.
class ChunkWriter
{
public:
    ChunkWriter(const QString &path, RecordSealer seal, QByteArray sha256, int chunks)
        : m_path(QFile::encodeName(path))
        // The folder is private; the file gets the mode of a copy, as appliers may give it a
        // second name in the library instead of copying it.
        , m_fd(::open(m_path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644))
        , m_seal(std::move(seal))
        , m_sha256(std::move(sha256))
        , m_chunks(chunks)
    {
    }

    [[nodiscard]] bool isOpen() const { return m_fd.fd >= 0; }
    [[nodiscard]] qint64 written() const { return m_written; }

    bool put(int index, const QByteArray &sealed)
    {
        const std::optional<QByteArray> plain = m_seal.openChunk(m_sha256, index, m_chunks, sealed);
        if (!plain || !writeAll(m_fd.fd, *plain))
            return false;
        m_hash.addData(*plain);
        m_written += plain->size();
        return true;
    }
    [[nodiscard]] QByteArray digest() { return m_hash.result(); }
    [[nodiscard]] bool close()
    {
        const int fd = std::exchange(m_fd.fd, -1);
        return fd >= 0 && ::close(fd) == 0;
    }
    void remove() { ::unlink(m_path.constData()); }

private:
    QByteArray m_path;
    Descriptor m_fd;
    RecordSealer m_seal;
    QByteArray m_sha256;
    int m_chunks;
    qint64 m_written = 0;
    Crypto::Sha256 m_hash;
};

} // namespace

QCoro::Task<std::expected<std::pair<QByteArray, qint64>, CloudError>> CloudEngine::uploadAsset(const SyncAsset &asset)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    const RecordSealer seal = sealer();
    const QByteArray sha = asset.sha256;
    const QByteArray id = seal.assetID(sha);
    const QList<QByteArray> ids{id};
    auto missing = co_await m_database->assetsMissing(ids);
    if (auto error = stopped())
        co_return std::unexpected(*error);
    if (!missing)
        co_return std::unexpected(missing.error());
    if (missing->isEmpty())
        co_return std::make_pair(sha, m_assetSizes.value(sha));
    auto present = co_await m_database->assetChunksPresent(id);
    if (auto error = stopped())
        co_return std::unexpected(*error);
    if (!present)
        co_return std::unexpected(present.error());

    const auto reader = std::make_shared<ChunkReader>(asset.path, seal, sha);
    const qint64 size = reader->size();
    if (size < 0)
        co_return std::unexpected(assetChangedError());
    const int chunks = reader->chunks();
    const QList<int> have = *present;
    const auto prepare = [reader, have](int index) { return reader->next(index, !have.contains(index)); };
    QFuture<ChunkReader::Piece> next = QtConcurrent::run(prepare, 0);
    for (int index = 0; index < chunks; ++index) {
        const ChunkReader::Piece piece = co_await next;
        if (auto error = stopped())
            co_return std::unexpected(*error);
        if (!piece.ok)
            co_return std::unexpected(assetChangedError());
        if (index + 1 < chunks)
            next = QtConcurrent::run(prepare, index + 1);
        if (have.contains(index))
            continue;
        // A resumed upload sends only what the server lacks.
        auto put = co_await m_database->putAssetChunk(id, size, chunks, index, piece.sealed);
        if (auto error = stopped())
            co_return std::unexpected(*error);
        if (!put) {
            CloudError refused = put.error();
            // What the server would still have to take: this chunk and those after it it lacks.
            if (refused.code == CloudError::quotaExceeded) {
                for (int rest = index; rest < chunks; ++rest) {
                    if (!have.contains(rest))
                        refused.bytesWanted += RecordSealer::sealedChunkSize(size, rest);
                }
            }
            co_return std::unexpected(std::move(refused));
        }
    }
    // The bytes sent must be those the record names.
    if (reader->digest() != sha || size != m_assetSizes.value(sha, size))
        co_return std::unexpected(assetChangedError());
    auto completed = co_await m_database->completeAsset(id);
    if (auto error = stopped())
        co_return std::unexpected(*error);
    if (!completed)
        co_return std::unexpected(completed.error());
    co_return std::make_pair(sha, size);
}

QCoro::Task<SyncAsset> CloudEngine::downloadAsset(const SyncAsset &asset, qint64 size, const QString &folder)
{
    const std::shared_ptr<CloudEngine> self = shared_from_this();
    const RecordSealer seal = sealer();
    const SyncAsset missing{.path = {}, .sha256 = asset.sha256};
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(asset.sha256.toHex());
    if (QFile::exists(path))
        co_return SyncAsset{.path = path, .sha256 = asset.sha256};
    if (folder.isEmpty() || size < 0)
        co_return missing;
    const int chunks = RecordSealer::chunkCount(size);
    const auto writer = std::make_shared<ChunkWriter>(path + QStringLiteral(".part"), seal, asset.sha256, chunks);
    if (!writer->isOpen())
        co_return missing;
    const QByteArray id = seal.assetID(asset.sha256);

    // The next chunk is asked for before this one is opened and written, so both go on at once.
    std::optional<QCoro::Task<std::expected<CloudDatabase::AssetChunk, CloudError>>> reading;
    reading.emplace(m_database->readAssetChunk(id, 0));
    QFuture<bool> writing;
    bool failed = false;
    for (int index = 0; index < chunks && !failed; ++index) {
        const std::expected<CloudDatabase::AssetChunk, CloudError> chunk = co_await std::move(*reading);
        reading.reset();
        if (stopped() || !chunk) {
            failed = true;
            break;
        }
        if (index + 1 < chunks)
            reading.emplace(m_database->readAssetChunk(id, index + 1));
        if (writing.isValid() && !co_await writing) {
            logAltered();
            failed = true;
            break;
        }
        const QByteArray sealed = chunk->data;
        writing = QtConcurrent::run([writer, index, sealed] { return writer->put(index, sealed); });
    }
    if (!failed && writing.isValid() && !co_await writing) {
        logAltered();
        failed = true;
    }
    // Nothing is left at work on the file once the loop has ended.
    if (writing.isValid())
        writing.waitForFinished();
    if (failed || stopped()) {
        (void)writer->close();
        writer->remove();
        co_return missing;
    }
    if (!writer->close() || writer->written() != size || writer->digest() != asset.sha256
        || !QFile::rename(path + QStringLiteral(".part"), path)) {
        writer->remove();
        logAltered();
        co_return missing;
    }
    co_return SyncAsset{.path = path, .sha256 = asset.sha256};
}
