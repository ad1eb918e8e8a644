/*
 * Connects the sync engine to a PostgreSQL server, at launch and when the user sets it up. Both
 * set-ups, the settings' through setUp() and the terminal's through runSyncSetup(), go through
 * joinServer(), which checks the answers, joins, and stores secrets and defaults. connectTo() then
 * builds the database layer from the options and the stored secrets, and start() does the same
 * from the saved server at launch. EngineSyncStart owns that layer while the shared engine holds a
 * plain pointer to it, so the engine must be detached before the layer is replaced or destroyed.
 */
#include "app/SyncWiring.h"

#include "Core/ai/SecretFileStore.h"
#include "Core/ai/SecretStore.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/base/UiLanguage.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncSetup.h"
#include "app/shell/LaunchOptions.h"
#include "platform/secrets/SecretServiceBackend.h"
#include "platform/syncpg/PgCloudDatabase.h"
#include "platform/syncpg/PgSyncSetup.h"
#include "ui/theme/ThemeManager.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// The terminal's texts, translated like the windows'.
class SyncSetupTexts
{
    Q_DECLARE_TR_FUNCTIONS(SyncSetup)
};

const QString kSyncServer = QStringLiteral("syncServer");
const QString kSyncDeviceID = QStringLiteral("syncDeviceID");
const QString kSyncEnabled = QStringLiteral("syncEnabled");
// Accounts in the secret store.
const QString kPasswordSecret = QStringLiteral("syncPassword");
const QString kRootKeySecret = QStringLiteral("syncRootKey");

// The identifier is made at first use and kept in the defaults, so joining and later connections
// name the same device. An empty stored value counts as missing.
QString deviceID()
{
    Defaults &defaults = Defaults::shared();
    if (const std::optional<QString> id = defaults.string(kSyncDeviceID); id && !id->isEmpty())
        return *id;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    defaults.set(kSyncDeviceID, id);
    return id;
}

std::optional<Keyring> storedKeyring()
{
    const std::optional<QString> secret = SecretStore::load(kRootKeySecret);
    return secret ? PgSyncSetup::keyringFromSecret(*secret) : std::nullopt;
}

void say(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// One answer from the terminal; without echo for secrets. None at the end of the input.
std::optional<QString> ask(const QString &question, bool secret)
{
    say(question);
    termios saved{};
    // Echo is turned off only when input is a terminal and its settings could be read, since those
    // are what gets restored below. Piped input is read as it comes.
    const bool hide = secret && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool read = bool(std::getline(std::cin, line));
    // Restored before the result is looked at, so the end of the input also leaves the terminal
    // echoing. The line break is printed because the user's own Enter was not echoed.
    if (hide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        say(QStringLiteral("\n"));
    }
    if (!read)
        return std::nullopt;
    return QString::fromStdString(line).trimmed();
}

struct Joined {
    QMap<QString, QString> options;
    bool createdKeyring = false;
};

// The checks of the answers, then joining the server and keeping the answers: the terminal's
// set-up and the settings' take this one road. The error is a sentence for the user.
QCoro::Task<std::expected<Joined, QString>> joinServer(
    QString connection, QString password, QString passphrase, std::shared_ptr<bool> cancelled)
{
    const std::expected<QMap<QString, QString>, QString> options = PgSyncSetup::checkConninfo(connection);
    if (!options)
        co_return std::unexpected(options.error());
    // The size counts UTF-16 units, not bytes: seven plain letters are refused, eight pass.
    // runSyncSetup() repeats this limit before its progress message, so the two must change
    // together.
    if (passphrase.size() < 8)
        co_return std::unexpected(SyncSetupTexts::tr("La frase segreta deve avere almeno 8 caratteri."));
    // Named first: GCC 12 frees a temporary made inside a co_await twice.
    PgSyncSetup::Answers answers{.options = *options,
        .password = password,
        .passphrase = passphrase.toUtf8(),
        .device = deviceID()};
    const auto joined = co_await PgSyncSetup::join(std::move(answers));
    if (!joined)
        co_return std::unexpected(SyncSetupTexts::tr("Sincronizzazione non configurata: %1").arg(joined.error()));
    // The flag is shared with whoever made the request and is read once the join has come back,
    // before anything is saved. Setting it later has no effect here. The terminal passes no flag,
    // hence the null test.
    if (cancelled && *cancelled)
        co_return std::unexpected(SyncSetupTexts::tr("Configurazione annullata: non è cambiato niente."));
    // Secrets go first: if either cannot be stored, the saved server and the enabled setting stay
    // as they were.
    if (!SecretStore::save(password, kPasswordSecret)
        || !SecretStore::save(PgSyncSetup::keyringSecret(joined->keyring), kRootKeySecret))
        co_return std::unexpected(
            SyncSetupTexts::tr("Sincronizzazione non configurata: le chiavi non si possono salvare in modo sicuro."));
    Defaults::shared().set(kSyncServer, PgSyncSetup::conninfo(*options));
    Defaults::shared().set(kSyncEnabled, true);
    Log::line(Log::Area::sync,
        QStringLiteral("configurata con ") + PgSyncSetup::conninfo(PgCloudDatabase::safeOptions(*options)));
    co_return Joined{.options = *options, .createdKeyring = joined->createdKeyring};
}

QString doneText(const Joined &joined)
{
    return joined.createdKeyring
        ? SyncSetupTexts::tr("Fatto: account e chiavi creati, la sincronizzazione è attiva.")
        : SyncSetupTexts::tr("Fatto: chiavi dell'account aperte, la sincronizzazione è attiva.");
}

} // namespace

// The settings' set-up: the terminal's road, then the engine over the new server, switched on.
QCoro::Task<SyncSetup::Result> EngineSyncStart::setUp(QPointer<EngineSyncStart> self, SyncSetup::Request request)
{
    const auto joined = co_await joinServer(std::move(request.connection),
        std::move(request.password),
        std::move(request.passphrase),
        request.cancelled);
    if (!joined)
        co_return std::unexpected(joined.error());
    // The object may be destroyed while the join is awaited, which is why this static coroutine
    // holds a QPointer instead of using this. The server is already saved by then, so a later
    // start() can connect to it.
    if (self)
        self->connectTo(joined->options);
    // Switched on after connectTo(), so that the engine already has the new backend.
    co_await SyncEngine::shared().setEnabled(true);
    co_return doneText(*joined);
}

void EngineSyncStart::connectTo(const QMap<QString, QString> &options)
{
    SyncEngine &engine = SyncEngine::shared();
    // The engine lets go of the old layer before it goes.
    engine.setBackend(nullptr, {});
    // The password comes from the secret store, not from the caller, so joinServer() must have
    // saved it before this runs.
    const PgCloudDatabase::Settings settings{.options = options,
        .password = SecretStore::load(kPasswordSecret).value_or(QString()),
        .device = deviceID()};
    // The assignment destroys the previous database, hence the detaching above.
    m_database = std::make_unique<PgCloudDatabase>(settings);
    // The keyring is handed over as a function, so it is read from the secret store when the
    // engine asks for it.
    engine.setBackend(m_database.get(), [] { return storedKeyring(); });
}

EngineSyncStart::EngineSyncStart()
{
    QPointer<EngineSyncStart> self(this);
    SyncSetup::setRunner([self](SyncSetup::Request request) { return setUp(self, std::move(request)); });
}

EngineSyncStart::~EngineSyncStart()
{
    // Members are destroyed after this body, so the runner and the backend are cleared while
    // m_database still exists.
    SyncSetup::setRunner({});
    // The engine keeps no pointer to a database that is gone.
    SyncEngine::shared().setBackend(nullptr, {});
}

void EngineSyncStart::setBusyProvider(std::function<bool()> provider)
{
    SyncEngine::setBusyProvider(std::move(provider));
}

void EngineSyncStart::start()
{
    SyncEngine &engine = SyncEngine::shared();
    // The developer options of the start ("-syncDump YES", "-syncResetZone YES") act for this
    // launch only: they reach the engine through the defaults' volatile layer, never the file.
    const LaunchOptions launch(QCoreApplication::arguments());
    for (const QString &option : {QStringLiteral("syncDump"), QStringLiteral("syncResetZone")}) {
        if (const std::optional<QString> value = launch.string(option))
            Defaults::shared().setArgument(option, *value);
    }
    engine.setStore(&MeetingStore::shared());
    const std::optional<QMap<QString, QString>> options
        = PgSyncSetup::parseConninfo(Defaults::shared().string(kSyncServer).value_or(QString()));
    // A set-up that finished before start() has already connected, and its database is kept. With
    // no usable saved server the engine starts without a backend.
    if (options && !m_database)
        connectTo(*options);
    // Applied settings show at once in the profile and the theme.
    engine.setSettingsReload([] {
        UserProfile::shared().reloadFromDefaults();
        ThemeManager::shared().reloadFromDefaults();
    });
    // Last, once the store, the backend and the reload function are in place.
    engine.start();
}

// Runs the set-up in the terminal with its own application object. Returns 0 when sync is
// configured, 1 when the input ends early or joining fails.
int runSyncSetup(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Norvane"));
    QTranslator translation;
    if (translation.load(u":/i18n/norvane_"_qs + UiLanguage::resolvedCode() + u".qm"_qs))
        QCoreApplication::installTranslator(&translation);
    // The backend is chosen before joinServer() saves the password and the root key through
    // SecretStore.
    SecretStore::setBackend(SecretStore::automaticBackend(SecretServiceBackend::isAvailable(),
        std::make_unique<SecretServiceBackend>(),
        std::make_unique<SecretFileStore>()));

    say(SyncSetupTexts::tr("Norvane: sincronizzazione con il tuo server PostgreSQL.\n"));
    const QString current = Defaults::shared().string(kSyncServer).value_or(QString());
    std::optional<QMap<QString, QString>> options;
    while (!options) {
        say(SyncSetupTexts::tr("Connessione (per esempio: host=db.esempio.it port=5432 dbname=norvane user=io)"));
        const std::optional<QString> answer
            = ask(current.isEmpty() ? QStringLiteral(": ") : QStringLiteral(" [") + current + QStringLiteral("]: "),
                false);
        if (!answer)
            return 1;
        // A bare Enter takes the saved server shown in brackets, which is checked like a typed
        // one. A refused answer prints its error and the question comes again.
        const std::expected<QMap<QString, QString>, QString> checked
            = PgSyncSetup::checkConninfo(answer->isEmpty() ? current : *answer);
        if (checked)
            options = *checked;
        else
            say(checked.error() + QLatin1Char('\n'));
    }
    const std::optional<QString> password = ask(SyncSetupTexts::tr("Password del server: "), true);
    // Without a password the passphrase is not asked and stays empty, so the one test below covers
    // both and *password can be read after it.
    const std::optional<QString> passphrase = password
        ? ask(SyncSetupTexts::tr("Frase segreta che cifra le note (la stessa su ogni computer): "), true)
        : std::nullopt;
    if (!passphrase)
        return 1;
    // Announced only when the passphrase is long enough for joinServer() to go on to the server; a
    // shorter one gets just the error.
    if (passphrase->size() >= 8)
        say(SyncSetupTexts::tr("Collegamento al server…\n"));
    // waitFor runs an event loop until the coroutine ends, so this plain function can use the same
    // asynchronous road as the settings.
    const auto joined = QCoro::waitFor(joinServer(PgSyncSetup::conninfo(*options), *password, *passphrase, {}));
    if (!joined) {
        say(joined.error() + QLatin1Char('\n'));
        return 1;
    }
    say(doneText(*joined) + QLatin1Char('\n'));
    return 0;
}
