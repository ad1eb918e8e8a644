#include "Core/audio/speech/WhisperError.h"

QString WhisperError::message() const
{
    switch (kind) {
    case Kind::failed:
        return tr("Whisper terminato con errore (codice %1).").arg(status);
    case Kind::binaryMissing:
        return tr("Motore Whisper non trovato nell'app.");
    case Kind::modelMissing:
        return tr("Modello Whisper non trovato nell'app.");
    case Kind::noText:
        return tr("Nessun testo riconosciuto nell'audio.");
    case Kind::launch:
        return launchError;
    case Kind::cancelled:
        return tr("Trascrizione Whisper annullata.");
    case Kind::timedOut:
        return tr("Whisper non ha terminato in tempo.");
    }
    return {};
}
