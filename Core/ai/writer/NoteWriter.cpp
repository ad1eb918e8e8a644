#include "Core/ai/writer/NoteWriter.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/LocalNotice.h"
#include "Core/files/NoteHistory.h"
#include "Core/store/MeetingStore.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace NoteWriter {

QString message(Failure failure)
{
    switch (failure) {
    case Failure::noKey:
        return QCoreApplication::translate("NoteWriter", "Manca la chiave AI: aggiungila dalle Impostazioni.");
    case Failure::noTranscript:
        return QCoreApplication::translate("NoteWriter", "Questa riunione non ha una trascrizione da riassumere.");
    case Failure::notWritten:
        return QCoreApplication::translate("MeetingStore",
            "Non sono riuscito a salvare le note (disco pieno o cartella non scrivibile). "
            "Copia il testo altrove per non perderlo.");
    }
    return QString();
}

std::expected<QString, Failure> persist(
    const QString &text, const QString &folder, const std::optional<QString> &personalNotes, bool truncated)
{
    const QString target = folder + u"/notes.md"_qs;
    const auto refuse = [] {
        LocalNotice::show(QCoreApplication::translate("MeetingStore", "Norvane · Modifica non salvata"),
            message(Failure::notWritten));
        return std::unexpected(Failure::notWritten);
    };
    // A note that is there but does not decode would be lost for good: it is left as it is.
    if (FileIO::readText(target).status == FileIO::ReadStatus::unreadable)
        return refuse();

    NoteHistory::snapshotBeforeWriting(target, QFileInfo(folder).fileName(), NoteHistory::Reason::ai, false);
    const QString normalized = MeetingStore::normalizeActionCheckboxes(text);
    const QString merged = MeetingStore::mergeDoneState(normalized, target);
    if (const auto written = FileIO::writeText(target, merged); !written) {
        Log::line(Log::Area::ai, u"notes.md non scritto: "_qs + written.error());
        return refuse();
    }
    MeetingStore::setSummaryTruncated(truncated, folder);
    // Only a marker of what the note already took in: a failure here is not worth a word.
    (void)FileIO::writeText(folder + u"/mynotes-synced.md"_qs, personalNotes.value_or(QString()));
    return merged;
}

} // namespace NoteWriter
