/*
 * Builds the plain-text diagnostic report. report() calls the readers in Sources one after
 * another, waits for the notification state, and fills a Facts; format() then turns that snapshot
 * into text without asking any source again. The label helpers give the same PermissionState
 * different words depending on the row it is shown in. computerModel() and buildName() stand apart
 * from report(): they are readers with a fallback text in place of an error, and report() itself
 * calls neither by name.
 */
#include "maintenance/Diagnostics.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

namespace Diagnostics {

namespace {

// The report's texts, looked up when the report is made.
struct Texts {
    // Supplies a tr() with the context "Diagnostics" to free functions, which have no QObject
    // class to take one from. Changing the name here detaches the existing translations.
    Q_DECLARE_TR_FUNCTIONS(Diagnostics)
};

QString label(PermissionState state)
{
    switch (state) {
    case PermissionState::granted:
        return Texts::tr("Concesso");
    case PermissionState::denied:
        return Texts::tr("Negato");
    case PermissionState::unavailable:
        return Texts::tr("Non disponibile");
    case PermissionState::notDetermined:
        break;
    }
    // notDetermined breaks out to this line, and so would a value outside the enum, so each path
    // returns a text.
    return Texts::tr("Non richiesto");
}

// The sound server's sources are there or not: Linux asks no permission for them.
QString availability(PermissionState state)
{
    return state == PermissionState::granted ? Texts::tr("Disponibile") : Texts::tr("Non disponibile");
}

// Differs from label() in the last case: here denied is the fallthrough, and its wording covers a
// restriction as well as a refusal.
QString calendarLabel(PermissionState state)
{
    switch (state) {
    case PermissionState::granted:
        return Texts::tr("Concesso");
    case PermissionState::notDetermined:
        return Texts::tr("Non richiesto");
    case PermissionState::unavailable:
        return Texts::tr("Non disponibile");
    case PermissionState::denied:
        break;
    }
    return Texts::tr("Negato/limitato");
}

QString providerLabel(AIProviders::AIProvider provider)
{
    using AIProviders::AIProvider;
    switch (provider) {
    case AIProvider::norvane:
        return Texts::tr("Norvane AI (incluso)");
    case AIProvider::anthropic:
        return Texts::tr("Claude (Anthropic)");
    case AIProvider::openai:
        return Texts::tr("OpenAI");
    case AIProvider::gemini:
        return Texts::tr("Google Gemini");
    }
    // Reached only by a value outside the four cases; the AI line then has no provider name.
    return QString();
}

QString orUnknown(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("?") : text;
}

QString yesNo(bool yes)
{
    return yes ? Texts::tr("sì") : Texts::tr("no");
}

} // namespace

QString format(const Facts &facts)
{
    const QString bullet = QStringLiteral("  • ");
    QString keyState;
    // For norvane the key entry reads "incluso" whatever hasKey says; the others get yes or no.
    if (facts.provider == AIProviders::AIProvider::norvane)
        keyState = Texts::tr("incluso");
    else
        keyState = yesNo(facts.hasKey);
    QString storage = facts.storagePath;
    // With home "/home/u", "/home/u/Notes" becomes "~/Notes". The check matters because
    // QString::replace() with an empty search text would insert a tilde around each character.
    if (!facts.home.isEmpty())
        storage.replace(facts.home, QStringLiteral("~"));

    // The order here is the report's layout, and each empty QString becomes a blank line once
    // joined. Just version and build go through orUnknown(); another empty value leaves a gap
    // after its label.
    const QStringList lines{
        Texts::tr("— Rapporto diagnostico Norvane —"),
        Texts::tr("Versione:") + u' ' + orUnknown(facts.version) + QStringLiteral(" (build ") + orUnknown(facts.build)
            + u')',
        QStringLiteral("Linux: ") + facts.system,
        QStringLiteral("Computer: ") + facts.computer,
        QString(),
        QStringLiteral("AI: ") + providerLabel(facts.provider) + QStringLiteral(" · ") + Texts::tr("modello") + u' '
            + facts.model + QStringLiteral(" · ") + Texts::tr("chiave:") + u' ' + keyState,
        QString(),
        Texts::tr("Permessi:"),
        bullet + Texts::tr("Microfono:") + u' ' + availability(facts.microphone),
        bullet + Texts::tr("Audio di sistema:") + u' ' + availability(facts.systemAudio),
        bullet + Texts::tr("Calendario:") + u' ' + calendarLabel(facts.calendars),
        bullet + Texts::tr("Notifiche:") + u' ' + label(facts.notifications),
        QString(),
        Texts::tr("Archivio:") + u' ' + storage,
        bullet + Texts::tr("In una cartella sincronizzata:") + u' '
            + (facts.cloudService.isEmpty() ? yesNo(false)
                                            : yesNo(true) + QStringLiteral(" (") + facts.cloudService + u')'),
        bullet + Texts::tr("Registrazioni salvate:") + u' ' + QString::number(facts.meetings),
        QString(),
        Texts::tr("Registrazione automatica:") + u' '
            + (facts.autoRecord ? Texts::tr("attiva") : Texts::tr("disattiva")),
        Texts::tr("Ultima trascrizione:") + u' '
            + facts.lastTranscription.value_or(Texts::tr("nessuna in questa sessione")),
        Texts::tr("Ultimo stato:") + u' ' + facts.lastStatus,
    };
    return lines.join(u'\n');
}

// Both parameters are taken by value because they must live in the coroutine's frame across the
// wait; references could dangle once the caller has gone on.
QCoro::Task<QString> report(QString lastStatus, Sources sources)
{
    Facts facts;
    facts.version = sources.version();
    facts.build = sources.build();
    facts.system = sources.system();
    facts.computer = sources.computer();
    facts.provider = sources.provider();
    facts.model = sources.model();
    // Asks about the provider just read, so provider must be filled first and the two entries
    // describe the same one.
    facts.hasKey = sources.hasKey(facts.provider);
    facts.microphone = sources.microphone();
    facts.systemAudio = sources.systemAudio();
    facts.calendars = sources.calendars();
    // What was read before the wait stays as it was read.
    facts.notifications = co_await sources.notifications();
    // From here on the values are as of the end of the wait, so a transcription finished meanwhile
    // is included, while lastStatus is still the one handed in at the call.
    facts.storagePath = sources.storagePath();
    facts.home = sources.home();
    facts.cloudService = sources.cloudService();
    facts.meetings = sources.meetings();
    facts.autoRecord = sources.autoRecord();
    facts.lastTranscription = sources.lastTranscription();
    facts.lastStatus = lastStatus;
    co_return format(facts);
}

QString computerModel(const QString &path)
{
    QFile file(path);
    // A firmware file is small; more is no model name.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Computer");
    const QByteArray bytes = file.read(256);
    // Keeps what comes before the first NUL, if there is one; trimmed() then drops the line feed,
    // so "Model X\n" gives "Model X".
    const qsizetype zero = bytes.indexOf('\0');
    const QString name = QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero)).trimmed();
    return name.isEmpty() ? QStringLiteral("Computer") : name;
}

QString buildName()
{
#ifdef NORVANE_BUILD
    // The macro must expand to a string literal to fit QStringLiteral; an empty one counts as no
    // build.
    const QString build = QStringLiteral(NORVANE_BUILD);
    return build.isEmpty() ? QStringLiteral("?") : build;
#else
    return QStringLiteral("?");
#endif
}

} // namespace Diagnostics
