/*
 * Builds a speech failure's message: translatable Italian text, with the requested locale where
 * that is what failed, or the platform's own text unchanged.
 */
#include "Core/audio/speech/SpeechError.h"

QString SpeechError::message() const
{
    switch (kind) {
    case Kind::noLocale:
        return tr("La lingua %1 non è disponibile per la trascrizione.").arg(locale);
    case Kind::unavailable:
        return tr("La trascrizione non è disponibile su questo computer.");
    case Kind::stalled:
        return tr("Il motore di trascrizione non risponde. L'audio è salvato: riprova.");
    case Kind::system:
        return systemText;
    }
    return {};
}
