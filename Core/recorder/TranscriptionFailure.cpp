/*
 * Turns a failed transcription into a small JSON record in the recording's folder and back, and
 * words it for the user. from(), notSaved() and interrupted() make the value, write() stores it,
 * read() restores it, and message() builds the sentence only when it is asked for. The kind
 * travels as plain text, and for whisper errors one table translates it in both directions, so a
 * name already on disk must stay in that table to be understood again.
 */
#include "Core/recorder/TranscriptionFailure.h"

#include "Core/audio/speech/WhisperSetup.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"

#include <QFile>
#include <QJsonObject>

namespace {

constexpr qint64 s_readLimit = 64 * 1024;

QString path(const QString &folder)
{
    return folder + u'/' + QLatin1String(TranscriptionFailure::fileName);
}

// from() searches this by enum value and whisperKind() by name. A kind left out would give from()
// an empty name, and read() rejects a record whose kind is empty. "speech" and "notSaved" are no
// whisper kinds, so message() deals with them apart from the table.
const std::pair<WhisperError::Kind, const char16_t *> s_kinds[] = {
    {WhisperError::Kind::failed, u"failed"},
    {WhisperError::Kind::binaryMissing, u"binaryMissing"},
    {WhisperError::Kind::modelMissing, u"modelMissing"},
    {WhisperError::Kind::modelInvalid, u"modelInvalid"},
    {WhisperError::Kind::noText, u"noText"},
    {WhisperError::Kind::launch, u"launch"},
    {WhisperError::Kind::cancelled, u"cancelled"},
    {WhisperError::Kind::timedOut, u"timedOut"},
};

// The match is exact and case-sensitive. nullopt covers "speech" and "notSaved" as well as any
// unknown name found in a file.
std::optional<WhisperError::Kind> whisperKind(const QString &raw)
{
    for (const auto &[kind, name] : s_kinds)
        if (raw == QStringView(name))
            return kind;
    return std::nullopt;
}

} // namespace

TranscriptionFailure TranscriptionFailure::from(const TranscriptionEngineChoice::Failure &failure)
{
    TranscriptionFailure out;
    if (const auto *whisper = std::get_if<WhisperError>(&failure.error)) {
        for (const auto &[kind, name] : s_kinds)
            if (kind == whisper->kind)
                out.kind = QString::fromUtf16(name);
        out.status = whisper->status;
        out.file = whisper->file;
        out.detail = whisper->launchError;
    } else {
        // Here the detail is finished text taken from the engine's error, while whisper errors
        // keep their parts and are worded in message().
        out.kind = QStringLiteral("speech");
        out.detail = failure.message();
    }
    return out;
}

TranscriptionFailure TranscriptionFailure::notSaved()
{
    TranscriptionFailure out;
    out.kind = QStringLiteral("notSaved");
    return out;
}

TranscriptionFailure TranscriptionFailure::interrupted()
{
    TranscriptionFailure out;
    // The name is also a whisper kind, so message() words it through the same switch as a
    // cancelled whisper run.
    out.kind = QStringLiteral("cancelled");
    return out;
}

QString TranscriptionFailure::message() const
{
    const QString again = tr("L'audio è salvato: premi «Trascrivi l'audio» per riprovare.");
    // Tested before the table lookup: "notSaved" is not in it and would fall into the general
    // sentence below, with an empty detail between the brackets.
    if (kind == u"notSaved")
        return tr("Non sono riuscito a salvare la trascrizione (disco pieno o cartella non scrivibile). L'audio è "
                  "intatto: libera spazio e premi «Trascrivi l'audio» per riprovare.");
    const std::optional<WhisperError::Kind> whisper = whisperKind(kind);
    // "speech" ends here, and so does any kind the table does not know, so an unfamiliar record
    // still gives a readable message.
    if (!whisper)
        return tr("Trascrizione non riuscita (%1).").arg(detail) + u' ' + again;
    QString what;
    switch (*whisper) {
    case WhisperError::Kind::failed:
        what = tr("Trascrizione non riuscita: whisper-cli è terminato con un errore (codice %1).").arg(status);
        break;
    case WhisperError::Kind::binaryMissing:
    case WhisperError::Kind::modelMissing:
        what = tr("Trascrizione non riuscita."); // the fix below says what is missing, and where it goes
        break;
    case WhisperError::Kind::modelInvalid:
        what = tr("Trascrizione non riuscita: il file del modello non è un modello Whisper valido (forse un "
                  "download interrotto).");
        break;
    case WhisperError::Kind::noText:
        what = tr("Trascrizione non riuscita: nell'audio non è stato riconosciuto nessun testo.");
        break;
    case WhisperError::Kind::launch:
        what = tr("Trascrizione non riuscita: whisper-cli non è partito (%1).").arg(detail);
        break;
    case WhisperError::Kind::cancelled:
        what = tr("Trascrizione interrotta.");
        break;
    case WhisperError::Kind::timedOut:
        what = tr("Trascrizione non riuscita: whisper-cli non ha finito in tempo.");
        break;
    }
    // WhisperSetup works on a WhisperError, so one is rebuilt from the stored fields. If it offers
    // a remedy, that text and the request to press the button afterwards take the place of the
    // usual "audio is saved" ending.
    WhisperError error = WhisperError::make(*whisper, status, detail, file);
    if (const std::optional<QString> fix = WhisperSetup::fix(error))
        return what + u' ' + *fix + u' ' + tr("Poi premi «Trascrivi l'audio».");
    return what + u' ' + again;
}

bool TranscriptionFailure::write(const QString &folder, const TranscriptionFailure &failure)
{
    // A zero status and empty texts are left out. read() fills in the same defaults, so a value
    // such as notSaved() comes back equal with only "kind" in the file.
    QJsonObject object{{QStringLiteral("kind"), failure.kind}};
    if (failure.status != 0)
        object.insert(QStringLiteral("status"), failure.status);
    if (!failure.file.isEmpty())
        object.insert(QStringLiteral("file"), failure.file);
    if (!failure.detail.isEmpty())
        object.insert(QStringLiteral("detail"), failure.detail);
    return FileIO::writeData(path(folder), Json::write(object)).has_value();
}

std::optional<TranscriptionFailure> TranscriptionFailure::read(const QString &folder)
{
    // An unreadable file, content that is not a JSON object and a missing or empty kind all give
    // nullopt. existsIn() looks only at the file's presence, so it can be true where this finds
    // nothing to tell.
    const FileIO::DataRead data = FileIO::readData(path(folder), s_readLimit);
    if (!data.ok())
        return std::nullopt;
    const std::optional<QJsonObject> object = Json::parseForeignObject(data.data);
    if (!object)
        return std::nullopt;
    TranscriptionFailure out;
    out.kind = Json::string(*object, QStringLiteral("kind")).value_or(QString());
    if (out.kind.isEmpty())
        return std::nullopt;
    out.status = int(Json::integer(*object, QStringLiteral("status")).value_or(0));
    out.file = Json::string(*object, QStringLiteral("file")).value_or(QString());
    out.detail = Json::string(*object, QStringLiteral("detail")).value_or(QString());
    return out;
}

void TranscriptionFailure::remove(const QString &folder)
{
    // A missing file does no harm: QFile::remove returns false, and that result is not passed on.
    QFile::remove(path(folder));
}

bool TranscriptionFailure::existsIn(const QString &folder)
{
    return QFile::exists(path(folder));
}
