#include "Core/files/PersonalNotes.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/LocalNotice.h"
#include "Core/files/NoteHistory.h"

#include <QCoreApplication>

namespace PersonalNotes {

namespace {

const QString s_notes = QStringLiteral("/mynotes.md");
const QString s_marker = QStringLiteral("/mynotes-synced.md");

void noticeNotSaved()
{
    LocalNotice::show(QCoreApplication::translate("PersonalNotes", "Norvane · Modifica non salvata"),
        QCoreApplication::translate("PersonalNotes",
            "Non sono riuscito a salvare i tuoi appunti (disco pieno o cartella non scrivibile). "
            "Copia il testo altrove per non perderlo."));
}

void noticeNotAppended()
{
    LocalNotice::show(QCoreApplication::translate("PersonalNotes", "Norvane · Appunto non salvato"),
        QCoreApplication::translate("PersonalNotes",
            "Non sono riuscito a scrivere l'appunto (disco pieno o cartella non scrivibile)."));
}

void noticeTooLong()
{
    LocalNotice::show(QCoreApplication::translate("PersonalNotes", "Norvane · Appunti troppo lunghi"),
        QCoreApplication::translate("PersonalNotes",
            "I tuoi appunti superano i 32 MB che Norvane sa rileggere: non li ho salvati, perché non "
            "si aprirebbero più. Accorcia il testo o copialo altrove per non perderlo."));
}

} // namespace

bool save(const QString &text, const QString &folder, const QString &meetingID)
{
    const QString path = folder + s_notes;
    if (!FileIO::fitsTextLimit(text)) {
        noticeTooLong();
        return false;
    }
    // A present file that does not decode would read as empty everywhere: writing over it
    // would lose text the user never saw, so it is left alone.
    if (FileIO::readText(path).status == FileIO::ReadStatus::unreadable) {
        noticeNotSaved();
        return false;
    }
    NoteHistory::snapshotBeforeWriting(path, meetingID, NoteHistory::Reason::edit, false);
    if (!FileIO::writeText(path, text)) {
        noticeNotSaved();
        return false;
    }
    return true;
}

QString append(const QString &text, const QString &folder, const QString &meetingID)
{
    const FileIO::TextRead present = FileIO::readText(folder + s_notes);
    const QString existing = TextKit::trimWhitespaceAndNewlines(present.text);
    QString combined = existing.isEmpty() ? text : existing + QStringLiteral("\n\n---\n\n") + text;
    // A leading U+FEFF reads back as a byte order mark and is dropped: what is returned is
    // what the file will give.
    while (combined.startsWith(u'\uFEFF'))
        combined.remove(0, 1);
    // Appending to notes that do not decode would replace them with the new text alone.
    if (present.status == FileIO::ReadStatus::unreadable) {
        if (FileIO::isOverLimit(folder + s_notes))
            noticeTooLong();
        else
            noticeNotAppended();
        return combined;
    }
    save(combined, folder, meetingID);
    return combined;
}

bool changedSinceAINote(const QString &mine, const QString &folder)
{
    const QString notes = TextKit::trimWhitespaceAndNewlines(mine);
    if (notes.isEmpty())
        return false;
    const QString marker
        = TextKit::trimWhitespaceAndNewlines(FileIO::textOrNone(folder + s_marker).value_or(QString()));
    return TextKit::nfc(notes) != TextKit::nfc(marker);
}

void seedSyncedMarker(const QString &folder, const QString &aiNote, const QString &mine)
{
    if (TextKit::isBlank(aiNote) || TextKit::isBlank(mine))
        return;
    const QString path = folder + s_marker;
    if (FileIO::exists(path))
        return;
    (void)FileIO::writeText(path, mine);
}

} // namespace PersonalNotes
