/*
 * Maps each failure kind to the text shown to the user, filling in the exit status for a failed
 * run and passing a launch error through unchanged.
 */
#include "Core/audio/speech/WhisperError.h"

QString WhisperError::message() const
{
    switch (kind) {
    case Kind::failed:
        return tr("Whisper terminato con errore (codice %1).").arg(status);
    case Kind::binaryMissing:
        return tr("Il programma whisper-cli non è tra i file di Norvane né nel PATH.");
    case Kind::modelMissing:
        return tr("Il modello di trascrizione non è tra i file di Norvane né nella cartella dei modelli.");
    case Kind::noText:
        return tr("Nessun testo riconosciuto nell'audio.");
    case Kind::launch:
        return launchError;
    case Kind::cancelled:
        return tr("Trascrizione Whisper annullata.");
    case Kind::timedOut:
        return tr("Whisper non ha terminato in tempo.");
    case Kind::modelInvalid:
        return tr("Il file del modello Whisper non è un modello valido (forse un download interrotto).");
    }
    // The switch has no default, so a compiler can warn about an unhandled kind; only a value
    // outside the enum gets here.
    return {};
}
