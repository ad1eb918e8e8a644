/*
 * Picks the advice for a missing or broken whisper file and finds which file is missing. The
 * result of `missing` can go straight into `fix`, which puts the model's name and folder into the
 * text.
 */
#include "Core/audio/speech/WhisperSetup.h"

#include "Core/audio/speech/WhisperTranscriber.h"

#include <QDir>

namespace {

// A folder as the user reads it: "~/…" under the home folder.
QString shown(const QString &path)
{
    const QString home = QDir::homePath();
    // The slash belongs to the test: with home /home/u, /home/u/x becomes ~/x while /home/u2/x
    // stays as it is.
    if (!home.isEmpty() && (path == home || path.startsWith(home + u'/')))
        return u'~' + path.mid(home.size());
    return path;
}

} // namespace

std::optional<QString> WhisperSetup::fix(WhisperError::Kind kind)
{
    return fix(WhisperError::make(kind));
}

std::optional<QString> WhisperSetup::fix(const WhisperError &error)
{
    const QString model = QString::fromLatin1(WhisperTranscriber::modelName);
    switch (error.kind) {
    case WhisperError::Kind::binaryMissing:
        return tr("Il programma di trascrizione whisper-cli non c'è: reinstalla Norvane dal suo pacchetto, che lo "
                  "contiene, oppure mettine uno in una cartella del PATH.");
    case WhisperError::Kind::modelMissing:
        return tr(
            "Il modello di trascrizione «%1» non c'è: mettilo nella cartella %2 (il pacchetto completo di Norvane "
            "lo contiene).")
            .arg(model, shown(WhisperTranscriber::modelsFolder()));
    case WhisperError::Kind::modelInvalid:
        // An error made from a kind alone carries no file, so the advice then names the model's
        // usual place in the models folder.
        return tr("Cancella il file %1 e mettine al suo posto uno scaricato per intero («%2»).")
            .arg(shown(error.file.isEmpty() ? WhisperTranscriber::modelsFolder() + u'/' + model : error.file), model);
    default:
        return std::nullopt;
    }
}

std::optional<WhisperError::Kind> WhisperSetup::missing(const WhisperTranscriber &whisper)
{
    // When both files are missing only the executable is reported; the model shows up on a later
    // call.
    if (whisper.executablePath().isEmpty())
        return WhisperError::Kind::binaryMissing;
    if (whisper.modelPath().isEmpty())
        return WhisperError::Kind::modelMissing;
    return std::nullopt;
}
