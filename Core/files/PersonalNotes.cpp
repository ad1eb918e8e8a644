#include "Core/files/PersonalNotes.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/LocalNotice.h"
#include "Core/files/NoteHistory.h"

#include <QCoreApplication>

#include <optional>

namespace PersonalNotes {

namespace {

const QString s_notes = QStringLiteral("/mynotes.md");
const QString s_marker = QStringLiteral("/mynotes-synced.md");

// Each shows its notice and returns the notice's body, the reason a caller may repeat.
QString noticeNotSaved()
{
    const QString body = QCoreApplication::translate("PersonalNotes",
        "Non sono riuscito a salvare i tuoi appunti (disco pieno o cartella non scrivibile). "
        "Copia il testo altrove per non perderlo.");
    LocalNotice::show(QCoreApplication::translate("PersonalNotes", "Norvane · Modifica non salvata"), body);
    return body;
}

QString noticeNotAppended()
{
    const QString body = QCoreApplication::translate("PersonalNotes",
        "Non sono riuscito a scrivere l'appunto (disco pieno o cartella non scrivibile).");
    LocalNotice::show(QCoreApplication::translate("PersonalNotes", "Norvane · Appunto non salvato"), body);
    return body;
}

QString noticeTooLong()
{
    const QString body = QCoreApplication::translate("PersonalNotes",
        "I tuoi appunti superano i 32 MB che Norvane sa rileggere: non li ho salvati, perché non "
        "si aprirebbero più. Accorcia il testo o copialo altrove per non perderlo.");
    LocalNotice::show(QCoreApplication::translate("PersonalNotes", "Norvane · Appunti troppo lunghi"), body);
    return body;
}

// None when written; else the reason, its notice shown.
std::optional<QString> write(const QString &text, const QString &folder, const QString &meetingID)
{
    const QString path = folder + s_notes;
    if (!FileIO::fitsTextLimit(text))
        return noticeTooLong();
    // A present file that does not decode would read as empty everywhere: writing over it
    // would lose text the user never saw, so it is left alone.
    if (FileIO::readText(path).status == FileIO::ReadStatus::unreadable)
        return noticeNotSaved();
    NoteHistory::snapshotBeforeWriting(path, meetingID, NoteHistory::Reason::edit, false);
    if (!FileIO::writeText(path, text))
        return noticeNotSaved();
    return std::nullopt;
}

} // namespace

bool save(const QString &text, const QString &folder, const QString &meetingID)
{
    return !write(text, folder, meetingID).has_value();
}

Appended append(const QString &text, const QString &folder, const QString &meetingID)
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
        const QString reason = FileIO::isOverLimit(folder + s_notes) ? noticeTooLong() : noticeNotAppended();
        return {.text = combined, .written = false, .reason = reason};
    }
    const std::optional<QString> failed = write(combined, folder, meetingID);
    return {.text = combined, .written = !failed, .reason = failed.value_or(QString())};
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

QString intentHeading()
{
    return QCoreApplication::translate("PersonalNotes", "Di cosa parlerò");
}

} // namespace PersonalNotes
