/*
 * Runs SQL statements as coroutines over one libpq connection on the Qt event loop. A call enters
 * through run(), waits for its turn to write, connects if there is no live connection, sends,
 * flushes, then waits until the answers before its own are read. Two counters, of statements sent
 * and statements answered, keep that order, and wake() makes the waiters look at them again. Any
 * failure of the connection goes through lost() or close(), which ends the pending socket waits.
 * After a suspension the code checks that the object still exists before it touches a member.
 */
#include "platform/syncpg/PgConnection.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <QCoro/QCoroSignal>

#include <libpq-fe.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Object ids of PostgreSQL's built-in types. They go out with each parameter, so the server reads
// its bytes as that type without having to infer one.
constexpr unsigned int kBytea = 17;
constexpr unsigned int kInt8 = 20;
constexpr unsigned int kInt4 = 23;
constexpr unsigned int kText = 25;
constexpr unsigned int kUuid = 2950;
constexpr unsigned int kByteaArray = 1001;
constexpr unsigned int kInt8Array = 1016;
constexpr unsigned int kUuidArray = 2951;

// Microseconds from 1970 to 2000, where PostgreSQL's timestamps count from.
constexpr qint64 kPgEpochMicros = 946'684'800'000'000;

// The wire format is big-endian whatever the host is: 23 goes out as the bytes 00 00 00 17.
void appendInt32(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// The binary form of a one-dimensional array without NULLs.
QByteArray arrayOf(unsigned int elementType, const QList<QByteArray> &elements)
{
    // Made at its final size: a batch of records is some MB, and growing it by doubling
    // would copy it several times over.
    qsizetype size = 5 * 4;
    // Each element carries a 4-byte length before its bytes. Two 16-byte uuids come to 20 + 2 * (4
    // + 16) = 60 bytes.
    for (const QByteArray &element : elements)
        size += 4 + element.size();
    QByteArray out;
    out.reserve(size);
    // The five header fields must come in this order. An empty list still gets the whole header,
    // as one dimension of 0 elements.
    appendInt32(out, 1); // dimensions
    appendInt32(out, 0); // no NULLs
    appendInt32(out, qint32(elementType));
    appendInt32(out, qint32(elements.size()));
    appendInt32(out, 1); // lower bound
    for (const QByteArray &element : elements) {
        appendInt32(out, qint32(element.size()));
        out.append(element);
    }
    return out;
}

// The buffer can start uninitialized because the conversion overwrites all 8 bytes.
QByteArray int8Bytes(qint64 value)
{
    QByteArray out(8, Qt::Uninitialized);
    qToBigEndian(value, out.data());
    return out;
}

// Connection failures carry no SQLSTATE; a refused password is told by libpq's text.
bool isAuthenticationFailure(const QString &message)
{
    return message.contains(QLatin1String("password authentication failed"))
        || message.contains(QLatin1String("no password supplied"))
        || message.contains(QLatin1String("no pg_hba.conf entry"));
}

// A PGresult is allocated by libpq and has to be given back with PQclear, on early returns too.
struct ResultDeleter {
    void operator()(PGresult *result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

} // namespace

// Exact codes are tested before the class (first two characters) they belong to. The order matters
// for 42501: tested after class 42 it would come out as invalidArguments instead of permission.
int cloudCodeForSqlState(const QByteArray &sqlstate)
{
    // The three characters after the prefix are the engine's code itself: "NV012" gives 12. If
    // they are not a number the state falls through to the tests below.
    if (sqlstate.startsWith("NV") && sqlstate.size() == 5) {
        bool ok = false;
        const int code = sqlstate.mid(2).toInt(&ok);
        if (ok)
            return code;
    }
    if (sqlstate.startsWith("28"))
        return CloudError::notAuthenticated;
    if (sqlstate == "42501")
        return CloudError::permission;
    if (sqlstate.startsWith("08"))
        return CloudError::connectionLost;
    // The server's disk is full: out of space, as an account over its quota is.
    if (sqlstate == "53100")
        return CloudError::quotaExceeded;
    if (sqlstate == "53300" || sqlstate.startsWith("57"))
        return CloudError::serverUnavailable;
    if (sqlstate == "54000" || sqlstate == "54001")
        return CloudError::limitExceeded;
    if (sqlstate.startsWith("22") || sqlstate.startsWith("42"))
        return CloudError::invalidArguments;
    // States matched by nothing above end here too: 23505, for one, is reported as
    // serverUnavailable.
    return CloudError::serverUnavailable;
}

PgConnection::Param PgConnection::Param::bytea(const QByteArray &bytes)
{
    // A null byte array means empty bytes here, not SQL NULL. NULL is a Param whose value is left
    // unset.
    return {kBytea, bytes.isNull() ? QByteArray("") : bytes};
}

PgConnection::Param PgConnection::Param::int8(qint64 value)
{
    return {kInt8, int8Bytes(value)};
}

PgConnection::Param PgConnection::Param::int4(qint32 value)
{
    QByteArray out;
    appendInt32(out, value);
    return {kInt4, out};
}

PgConnection::Param PgConnection::Param::text(const QString &value)
{
    return {kText, value.toUtf8()};
}

PgConnection::Param PgConnection::Param::uuid(const QByteArray &sixteenBytes)
{
    // The bytes go out as they are, so the caller has to hand over the 16 raw bytes and not the
    // text form with hyphens.
    return {kUuid, sixteenBytes};
}

PgConnection::Param PgConnection::Param::byteaArray(const QList<QByteArray> &values)
{
    return {kByteaArray, arrayOf(kBytea, values)};
}

PgConnection::Param PgConnection::Param::int8Array(const QList<qint64> &values)
{
    QList<QByteArray> elements;
    for (const qint64 value : values)
        elements.append(int8Bytes(value));
    return {kInt8Array, arrayOf(kInt8, elements)};
}

PgConnection::Param PgConnection::Param::uuidArray(const QList<QByteArray> &values)
{
    return {kUuidArray, arrayOf(kUuid, values)};
}

// The width has to match the column's type: an int4 column read here has 4 bytes and gives 0. NULL
// gives 0 as well, so a caller who must tell it from a stored 0 has to look at the field itself.
qint64 PgConnection::Rows::int8(const std::optional<QByteArray> &field)
{
    return field && field->size() == 8 ? qFromBigEndian<qint64>(field->constData()) : 0;
}

qint32 PgConnection::Rows::int4(const std::optional<QByteArray> &field)
{
    return field && field->size() == 4 ? qFromBigEndian<qint32>(field->constData()) : 0;
}

QString PgConnection::Rows::text(const std::optional<QByteArray> &field)
{
    return field ? QString::fromUtf8(*field) : QString();
}

QDateTime PgConnection::Rows::timestamptz(const std::optional<QByteArray> &field)
{
    // NULL or a field of another width gives an invalid QDateTime.
    if (!field || field->size() != 8)
        return {};
    const qint64 micros = qFromBigEndian<qint64>(field->constData());
    // Shifts the count to 1970, then drops what is below a millisecond: 1,500,000 µs becomes
    // 946,684,801,500 ms, which is 2000-01-01 00:00:01.5 UTC.
    return QDateTime::fromMSecsSinceEpoch((micros + kPgEpochMicros) / 1000, Qt::UTC);
}

// Opens nothing. The first statement makes the connection; notifications() does not, and fails
// without one.
PgConnection::PgConnection(QMap<QString, QString> options, QString password, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_password(std::move(password))
{
}

PgConnection::~PgConnection()
{
    close();
}

void PgConnection::close()
{
    // The order matters. The notifiers are switched off while the descriptor is still open, then
    // the pointer is cleared, and only then are the waits ended, so whoever they resume finds
    // m_conn null. A second call does nothing.
    if (m_conn) {
        Q_EMIT socketClosing();
        PQfinish(std::exchange(m_conn, nullptr));
        Q_EMIT closing();
    }
}

QString PgConnection::describe() const
{
    QStringList parts;
    for (auto it = m_options.constBegin(); it != m_options.constEnd(); ++it) {
        // The result is meant for logs, so a password that came in among the options is left out.
        if (it.key() != u"password")
            parts.append(it.key() + QLatin1Char('=') + it.value());
    }
    return parts.join(QLatin1Char(' '));
}

CloudError PgConnection::lost(const QString &what)
{
    // The text belongs to the connection and has to be copied before close() frees it. Closing
    // also fails the other statements still waiting on this connection.
    const QString message = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QString();
    close();
    return CloudError{.code = CloudError::connectionLost, .message = what + QStringLiteral(": ") + message};
}

PgSocketWait::PgSocketWait(qintptr socket, bool forWriting, std::chrono::milliseconds timeout)
    : m_notifier(new QSocketNotifier(socket, forWriting ? QSocketNotifier::Write : QSocketNotifier::Read, this))
{
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // The notifier would fire again on each turn while the socket stays ready, so it is turned
        // off before the waiter, which resumes later, gets to read.
        m_notifier->setEnabled(false);
        Q_EMIT done(true);
    });
    // Tied to this object: if the wait is destroyed before the time runs out, the timer's call is
    // dropped.
    QTimer::singleShot(timeout, this, [this] { Q_EMIT done(false); });
    m_notifier->setEnabled(true);
}

PgSocketWait::~PgSocketWait() = default;

void PgSocketWait::release()
{
    // Emits nothing: the waiter is resumed by the closing signal that follows, once the connection
    // is gone.
    m_notifier->setEnabled(false);
}

QCoro::Task<bool> PgConnection::waitSocket(bool forWriting, std::optional<std::chrono::milliseconds> timeout)
{
    // The descriptor is asked for at each wait, because libpq may move to another socket while it
    // is connecting.
    const int fd = m_conn ? PQsocket(m_conn) : -1;
    if (fd < 0)
        co_return false;
    // The wait lives in the coroutine's frame and is the context of both connections below, so
    // they are cut when it goes out of scope and the lambdas cannot outlive what they capture.
    PgSocketWait wait(qintptr(fd), forWriting, timeout.value_or(m_timeout));
    QObject::connect(this, &PgConnection::socketClosing, &wait, [&wait] { wait.release(); });
    QObject::connect(this, &PgConnection::closing, &wait, [&wait] { Q_EMIT wait.done(false); });
    const bool ready = co_await qCoro(&wait, &PgSocketWait::done);
    co_return ready;
}

QList<PgConnection::Notification> PgConnection::takeNotifications()
{
    QList<Notification> out;
    while (m_conn) {
        // PQnotifies hands out what libpq has already parsed and does not read the socket; callers
        // wanting fresh notices call PQconsumeInput first.
        PGnotify *notice = PQnotifies(m_conn);
        if (!notice)
            break;
        out.append(
            Notification{.channel = QString::fromUtf8(notice->relname), .payload = QString::fromUtf8(notice->extra)});
        // Both strings were copied above, so the struct can go back to libpq.
        PQfreemem(notice);
    }
    return out;
}

QCoro::Task<std::expected<QList<PgConnection::Notification>, CloudError>> PgConnection::notifications(
    std::chrono::milliseconds timeout)
{
    const QPointer<PgConnection> self(this);
    // Notices and answers arrive on the same socket. Waiting until no statement is out keeps this
    // coroutine from taking input that readAnswer() is waiting for.
    while (m_writing || m_exclusive || inFlight() > 0) {
        co_await qCoro(this, &PgConnection::idle);
        if (!self)
            co_return std::unexpected(CloudError{.code = CloudError::cancelled});
    }
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        co_return std::unexpected(lost(QStringLiteral("ascolto")));
    // Notices may have come in along with an earlier statement's answer. They already sit in
    // libpq, and the socket would not become readable for them again.
    if (QList<Notification> ready = takeNotifications(); !ready.isEmpty())
        co_return ready;
    const bool arrived = co_await waitSocket(false, timeout);
    if (!self)
        co_return std::unexpected(CloudError{.code = CloudError::cancelled});
    // A false wait has two meanings: without a connection it was closed under us, otherwise the
    // time ran out and the empty list says so.
    if (!arrived) {
        if (!m_conn)
            co_return std::unexpected(CloudError{.code = CloudError::cancelled});
        co_return QList<Notification>();
    }
    if (!m_conn || !PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK)
        co_return std::unexpected(lost(QStringLiteral("ascolto")));
    // Can be empty before the timeout is over, when what arrived held no complete notice.
    co_return takeNotifications();
}

QCoro::Task<std::expected<void, CloudError>> PgConnection::connect()
{
    // These own the bytes that the pointer arrays refer to. The pointers are taken only after the
    // last push, and both vectors must live until PQconnectStartParams returns.
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    for (auto it = m_options.constBegin(); it != m_options.constEnd(); ++it) {
        // Only m_password is used as the password; one among the options is ignored.
        if (it.key() == u"password")
            continue;
        keys.push_back(it.key().toUtf8());
        values.push_back(it.value().toUtf8());
    }
    if (!m_password.isEmpty()) {
        keys.emplace_back("password");
        values.push_back(m_password.toUtf8());
    }
    keys.emplace_back("application_name");
    values.emplace_back("norvane");
    std::vector<const char *> keyPointers;
    std::vector<const char *> valuePointers;
    for (size_t i = 0; i < keys.size(); ++i) {
        keyPointers.push_back(keys[i].constData());
        valuePointers.push_back(values[i].constData());
    }
    // libpq finds the end of the arrays by a null keyword.
    keyPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);

    // A wait resumes on a later turn of the event loop: by then this object may be gone.
    const QPointer<PgConnection> self(this);
    close();
    m_conn = PQconnectStartParams(keyPointers.data(), valuePointers.data(), 0);
    // Counts failed attempts too. run() also uses the number to tell whether the connection it
    // wrote to is still the current one.
    ++m_opened;
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD) {
        const QString message = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QString();
        close();
        co_return std::unexpected(CloudError{.code = CloudError::cannotConnect, .message = message});
    }
    PQsetnonblocking(m_conn, 1);
    // libpq asks for the first wait to be for writing, as if PQconnectPoll had just returned this
    // value.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK) {
        if (polling == PGRES_POLLING_FAILED) {
            const QString message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            close();
            const int code
                = isAuthenticationFailure(message) ? CloudError::notAuthenticated : CloudError::cannotConnect;
            co_return std::unexpected(CloudError{.code = code, .message = message});
        }
        // The time limit applies to each step of the handshake, not to the whole of it.
        const bool ready = co_await waitSocket(polling == PGRES_POLLING_WRITING);
        if (!self)
            co_return std::unexpected(CloudError{.code = CloudError::cancelled});
        if (!ready) {
            close();
            co_return std::unexpected(
                CloudError{.code = CloudError::cannotConnect, .message = QStringLiteral("tempo scaduto")});
        }
        if (!m_conn)
            co_return std::unexpected(CloudError{.code = CloudError::cancelled});
        polling = PQconnectPoll(m_conn);
    }
    co_return {};
}

QCoro::Task<std::expected<PgConnection::Rows, CloudError>> PgConnection::exec(QByteArray sql, QList<Param> params)
{
    return run(std::move(sql), std::move(params), false);
}

QCoro::Task<std::expected<PgConnection::Rows, CloudError>> PgConnection::execScript(QByteArray sql)
{
    return run(std::move(sql), {}, true);
}

QCoro::Task<std::expected<PgConnection::Rows, CloudError>> PgConnection::run(
    QByteArray sql, QList<Param> params, bool script)
{
    // A wait resumes on a later turn of the event loop: by then this object may be gone, and
    // nothing of it is touched again.
    const QPointer<PgConnection> self(this);
    const auto gone = [] { return std::unexpected(CloudError{.code = CloudError::cancelled}); };
    // One statement written at a time, in the order asked. A script has the connection to
    // itself: several statements in one string go only outside pipeline mode.
    while (m_writing || m_exclusive || (script && inFlight() > 0)) {
        // The signal resumes all waiters, and an earlier one may have taken the turn already, so
        // the condition is tested again.
        co_await qCoro(this, &PgConnection::idle);
        if (!self)
            co_return gone();
    }
    if (script)
        co_return co_await runScript(std::move(sql));
    // Nothing suspends between the end of the loop and this line, so a single statement gets
    // through.
    m_writing = true;
    // Gives the turn to write back exactly once, by release() or on any early return. Without
    // `held`, the destructor would later clear the flag of the next statement, which may be
    // writing by then.
    struct Written {
        QPointer<PgConnection> self;
        bool held = true;
        void release()
        {
            if (!std::exchange(held, false) || !self)
                return;
            self->m_writing = false;
            self->wake();
        }
        ~Written() { release(); }
    } written{self};

    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        // The statements still out on a lost connection end before a new one is made, so that
        // none of them reads another connection's answers.
        while (inFlight() > 0) {
            co_await qCoro(this, &PgConnection::idle);
            if (!self)
                co_return gone();
        }
        const std::expected<void, CloudError> connected = co_await connect();
        if (!self)
            co_return gone();
        if (!connected)
            co_return std::unexpected(connected.error());
    }
    // Pipeline mode: a statement goes out without waiting for the answers of those before it,
    // each in its own transaction (its own sync point), and the answers come in the same order.
    if (PQpipelineStatus(m_conn) == PQ_PIPELINE_OFF && PQenterPipelineMode(m_conn) == 0)
        co_return std::unexpected(lost(QStringLiteral("invio")));

    std::vector<unsigned int> types;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const Param &param : params) {
        types.push_back(param.type);
        // A null pointer is what libpq takes as SQL NULL. The others point into `params`, which
        // outlives the call, and libpq copies them into its own buffer.
        values.push_back(param.value ? param.value->constData() : nullptr);
        lengths.push_back(param.value ? int(param.value->size()) : 0);
        formats.push_back(1);
    }
    // The last argument asks for the results in binary, as Rows reads them. The sync point right
    // behind the statement keeps an error in it from aborting the ones that follow.
    const bool sent = PQsendQueryParams(m_conn,
                          sql.constData(),
                          int(params.size()),
                          types.data(),
                          values.data(),
                          lengths.data(),
                          formats.data(),
                          1)
            != 0
        && PQpipelineSync(m_conn) != 0;
    if (!sent)
        co_return std::unexpected(lost(QStringLiteral("invio")));
    // Every way out from here either reads the statement's answer through its sync point or
    // closes the connection, so the answers of a live connection are read strictly in turn.
    const int connection = m_opened;
    // The ticket is the number of statements sent before this one. With 5 sent and 3 read it is 5,
    // so this one reads after tickets 3 and 4 have raised the read count to 5.
    const quint64 ticket = m_sentStatements++;
    // Counts the statement as done however it ends. A failure that went uncounted would leave the
    // later tickets waiting for a turn that never comes, and a new connection waiting for
    // inFlight() to reach 0.
    struct Answered {
        QPointer<PgConnection> self;
        ~Answered()
        {
            if (!self)
                return;
            ++self->m_readStatements;
            self->wake();
        }
    } answered{self};
    if (std::optional<CloudError> error = co_await flushOut())
        co_return std::unexpected(*error);
    // The next statement may be written while this one waits for its answer.
    written.release();

    // In turn; a connection lost meanwhile (closed by whoever met it) fails every statement on it.
    while (m_readStatements != ticket && m_opened == connection && m_conn) {
        co_await qCoro(this, &PgConnection::idle);
        if (!self)
            co_return gone();
    }
    if (m_opened != connection || !m_conn || PQstatus(m_conn) != CONNECTION_OK)
        co_return std::unexpected(CloudError{.code = CloudError::connectionLost,
            .message = QStringLiteral("risposta: la connessione è caduta")});

    // `answered` is still alive here, so the next statement's turn begins only after this answer
    // has been read to its end.
    co_return co_await readAnswer(true);
}

QCoro::Task<std::optional<CloudError>> PgConnection::flushOut()
{
    const QPointer<PgConnection> self(this);
    int flushed = 0;
    // PQflush gives 1 while data is left to send, 0 when all is out and -1 on failure.
    while (m_conn && (flushed = PQflush(m_conn)) == 1) {
        const bool ready = co_await waitSocket(true);
        if (!self)
            co_return CloudError{.code = CloudError::cancelled};
        if (!ready || !m_conn || !PQconsumeInput(m_conn))
            co_return lost(QStringLiteral("invio"));
    }
    if (!m_conn || flushed < 0)
        co_return lost(QStringLiteral("invio"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<CloudError>> PgConnection::awaitResult()
{
    const QPointer<PgConnection> self(this);
    // PQgetResult would block while this is true. The time limit starts again at each arrival of
    // data, so it bounds the server's silence and not the length of an answer. Needs an open
    // connection on entry.
    while (PQisBusy(m_conn)) {
        const bool ready = co_await waitSocket(false);
        if (!self)
            co_return CloudError{.code = CloudError::cancelled};
        if (!ready || !m_conn || !PQconsumeInput(m_conn))
            co_return lost(QStringLiteral("risposta"));
    }
    co_return std::nullopt;
}

void PgConnection::wake()
{
    // One signal a turn: a waiter is resumed by a queued call that holds on to it, and a second
    // call queued before the first ran would reach a waiter already gone.
    if (std::exchange(m_wakePosted, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a wake() made by a resumed waiter posts a new
            // call instead of being swallowed.
            m_wakePosted = false;
            Q_EMIT idle();
        },
        Qt::QueuedConnection);
}

QCoro::Task<std::expected<PgConnection::Rows, CloudError>> PgConnection::runScript(QByteArray sql)
{
    const QPointer<PgConnection> self(this);
    const auto gone = [] { return std::unexpected(CloudError{.code = CloudError::cancelled}); };
    // Set before the first suspension. run() comes here only when nothing is being written and no
    // answer is due, and this flag keeps it so until the script ends.
    m_exclusive = true;
    struct Release {
        QPointer<PgConnection> self;
        ~Release()
        {
            if (!self)
                return;
            self->m_exclusive = false;
            self->wake();
        }
    } release{self};

    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const std::expected<void, CloudError> connected = co_await connect();
        if (!self)
            co_return gone();
        if (!connected)
            co_return std::unexpected(connected.error());
    }
    // libpq refuses to leave pipeline mode while results are pending, hence the wait in run(). The
    // next ordinary statement enters the mode again.
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF && PQexitPipelineMode(m_conn) == 0)
        co_return std::unexpected(lost(QStringLiteral("invio")));
    // The simple query protocol takes several statements in one string but returns text, so
    // Rows::int8() and the other binary readers do not fit a script's rows.
    if (PQsendQuery(m_conn, sql.constData()) == 0)
        co_return std::unexpected(lost(QStringLiteral("invio")));
    if (std::optional<CloudError> error = co_await flushOut())
        co_return std::unexpected(*error);

    co_return co_await readAnswer(false);
}

void PgConnection::take(const pg_result *result, Rows &rows, std::optional<CloudError> &failure)
{
    const ExecStatusType status = PQresultStatus(result);
    // A command without rows passes this test and adds nothing below, having no tuples.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        // The first error is the statement's; what follows it says no more.
        if (!failure)
            failure = errorOf(result);
        return;
    }
    const int columns = PQnfields(result);
    for (int row = 0; row < PQntuples(result); ++row) {
        QList<std::optional<QByteArray>> fields;
        fields.reserve(columns);
        for (int column = 0; column < columns; ++column) {
            // PQgetvalue returns an empty string for NULL too; only this call tells the two apart.
            if (PQgetisnull(result, row, column))
                fields.append(std::nullopt);
            else
                fields.append(QByteArray(PQgetvalue(result, row, column), PQgetlength(result, row, column)));
        }
        rows.rows.append(fields);
    }
}

QCoro::Task<std::expected<PgConnection::Rows, CloudError>> PgConnection::readAnswer(bool pipelined)
{
    // A statement's results end with no result; a pipelined one's sync point follows that.
    Rows rows;
    std::optional<CloudError> failure;
    // For a pipelined select the sequence is: the rows, no result, the sync point. The sync point
    // has to be consumed here, or the next statement would take it for the end of its own answer.
    while (true) {
        if (std::optional<CloudError> error = co_await awaitResult())
            co_return std::unexpected(*error);
        ResultPtr result(PQgetResult(m_conn));
        if (!result) {
            if (!pipelined)
                break;
            // On a broken connection PQgetResult can go on returning nothing, and without this
            // test the loop would not end.
            if (PQstatus(m_conn) != CONNECTION_OK)
                co_return std::unexpected(lost(QStringLiteral("risposta")));
            continue;
        }
        if (pipelined && PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC)
            break;
        take(result.get(), rows, failure);
    }
    // A script's loop also ends with no result when the connection breaks, which must not pass for
    // success.
    if (PQstatus(m_conn) != CONNECTION_OK)
        co_return std::unexpected(lost(QStringLiteral("risposta")));
    // Reported only after the whole answer is read, so a statement the server rejects leaves the
    // connection usable. Rows gathered before the error are dropped.
    if (failure)
        co_return std::unexpected(*failure);
    co_return rows;
}

CloudError PgConnection::errorOf(const pg_result *result)
{
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    // Errors raised by libpq itself carry no SQLSTATE and count as a lost connection; a server's
    // 42501 becomes permission.
    const QByteArray sqlstate = state ? QByteArray(state) : QByteArray();
    return CloudError{.code = sqlstate.isEmpty() ? CloudError::connectionLost : cloudCodeForSqlState(sqlstate),
        .message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed()};
}
