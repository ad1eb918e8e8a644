/*
 * Renders a filled dossier as prompt text and supplies helpers for its parts: the mode of the
 * meeting, the clipping of long texts and the shared project. text() only reads the fields and
 * applies no limit of its own, so section bodies have to be cut to size, for instance with
 * clipped(), before they are put in.
 */
#include "Core/store/MeetingDossier.h"

#include "Core/base/DateText.h"
#include "Core/base/TextKit.h"

#include <QSet>

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Puts a location of several lines on one line, so that it fits the single "Luogo" line of text():
// "Via Roma 1\r\nMilano" becomes "Via Roma 1, Milano". A location with nothing but blanks gives
// none, and the result is cut to 200 grapheme clusters.
std::optional<QString> placeOf(const std::optional<QString> &location)
{
    if (!location)
        return std::nullopt;
    QStringList pieces;
    QString piece;
    auto flush = [&] {
        const QString trimmed = TextKit::trimSpacesAndTabs(piece);
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
        piece.clear();
    };
    for (const QChar c : *location) {
        if (isLineBreak(c))
            flush(); // "\r\n" only yields an empty piece, which is dropped
        else
            piece.append(c);
    }
    // The last piece has no line break after it; without this call a one-line location would be
    // lost.
    flush();
    if (pieces.isEmpty())
        return std::nullopt;
    return TextKit::graphemePrefix(pieces.join(u", "_qs), 200);
}

} // namespace

std::optional<MeetingDossier::Mode> MeetingDossier::modeFor(const std::optional<CalEvent> &event,
    const std::optional<Meeting> &meeting)
{
    // An event decides alone: without a link of its own it counts as in person, even when the
    // meeting has a stored link.
    if (event) {
        if (event->meetingURL)
            return Mode::call(event->service);
        return Mode::inPerson(placeOf(event->location));
    }
    // A stored link does not come with a service name, so the call has no detail.
    if (meeting && meeting->meetingURL && !meeting->meetingURL->isEmpty())
        return Mode::call(std::nullopt);
    return std::nullopt;
}

QString MeetingDossier::clipped(const QString &text, int limit, const QString &what)
{
    const int length = TextKit::graphemeCount(text);
    if (length <= limit)
        return text;
    const QString notice = u"\n\n[…qui manca la parte centrale "_qs + what
        + u": sopra c'è l'inizio, sotto la fine. Non è stata inclusa per limiti di lunghezza, NON perché non sia "
          u"stata detta. Se la risposta dipende da ciò che manca, dillo invece di dedurlo.]\n\n"_qs;
    // The notice counts against the limit. With a limit of 1000 and a notice of 199, room is 801:
    // 400 from the beginning and 401 from the end. When the notice alone exceeds the limit, room
    // is 0 and only the notice remains.
    const int room = std::max(0, limit - TextKit::graphemeCount(notice));
    const int head = room / 2;
    return TextKit::graphemePrefix(text, head) + notice + TextKit::graphemeSuffix(text, room - head);
}

std::optional<QString> MeetingDossier::commonFolder(const QList<Meeting> &meetings)
{
    // Meetings without a project have no say: A, none, A gives A, while A, B or an empty list
    // gives none.
    QSet<QString> projects;
    for (const Meeting &meeting : meetings) {
        if (meeting.folderName)
            projects.insert(*meeting.folderName);
    }
    if (projects.size() == 1)
        return *projects.begin();
    return std::nullopt;
}

QString MeetingDossier::text() const
{
    QString out = u"# Riunione: "_qs + title + u'\n';
    out += u"Data: "_qs + DateText::format(date, u"d MMM yyyy"_qs) + u'\n';
    if (project && !project->isEmpty())
        out += u"Progetto: "_qs + *project + u'\n';
    if (mode) {
        if (mode->kind == Mode::Kind::inPerson) {
            out += u"Modalità: incontro dal vivo, di persona (non è una videochiamata)\n"_qs;
            if (mode->detail)
                out += u"Luogo: "_qs + *mode->detail + u'\n';
        } else {
            out += u"Modalità: videochiamata"_qs;
            if (mode->detail)
                out += u" ("_qs + *mode->detail + u')';
            out += u'\n';
        }
    }
    if (!attendees.isEmpty())
        out += u"Partecipanti attesi: "_qs + attendees.join(u", "_qs) + u'\n';
    for (const Section &section : sections)
        out += u"\n---\n## "_qs + section.title + u'\n' + section.body + u'\n';
    return out;
}

QString BriefSource::id() const
{
    // The prefix keeps an event and a meeting with the same id apart.
    if (const auto *event = std::get_if<CalEvent>(&source))
        return u"e:"_qs + event->id;
    return u"n:"_qs + std::get<Meeting>(source).id;
}
