/*
 * Takes a to-do line apart into box, state, text and due date, then writes them back in one fixed
 * order: indent, box, text, state mark, date. A line already in that form comes back unchanged,
 * and a difference shows what parsing would alter.
 */
#include "app/diagnostics/RoundTrip.h"

#include "Core/base/Dates.h"
#include "Core/base/TextKit.h"
#include "Core/store/MeetingStore.h"

#include <QRegularExpression>

namespace RoundTrip {

std::optional<QString> rebuild(const QString &line)
{
    const QString trimmed = TextKit::trimSpacesAndTabs(line);
    const bool open = trimmed.startsWith(QLatin1String("- [ ] "));
    // A capital X is accepted too but is written back as a small one.
    if (!open && !trimmed.toLower().startsWith(QLatin1String("- [x] ")))
        return std::nullopt;
    QString text = trimmed.mid(6);
    enum class State { none, waiting, delegated } state = State::none;
    // The waiting mark is looked for first, so a line with both marks counts as waiting and keeps
    // the other in its text.
    if (const qsizetype at = text.indexOf(QStringLiteral("⏳")); at >= 0) {
        state = State::waiting;
        text.remove(at, QStringLiteral("⏳").size());
    } else if (const qsizetype sent = text.indexOf(QStringLiteral("📨")); sent >= 0) {
        state = State::delegated;
        text.remove(sent, QStringLiteral("📨").size());
    }
    // Taking a mark out of the middle leaves two spaces: "Call ⏳ Anna" becomes "Call  Anna", then
    // "Call Anna".
    static const QRegularExpression spaces(QStringLiteral(" {2,}"));
    text.replace(spaces, QStringLiteral(" "));
    text = TextKit::trimSpacesAndTabs(text);
    const std::optional<ActionLine::DueDate> due = MeetingStore::extractDueDate(text);
    text = TextKit::trimSpacesAndTabs(text);
    if (text.isEmpty())
        return std::nullopt;

    qsizetype lead = 0;
    // Counted on the untrimmed line, so nested to-dos keep their depth.
    while (lead < line.size() && (line.at(lead) == u'\t' || line.at(lead).category() == QChar::Separator_Space))
        ++lead;
    const QString indent = line.left(lead);
    QString out = indent + (open ? QStringLiteral("- [ ] ") : QStringLiteral("- [x] ")) + text;
    if (state == State::waiting)
        out += QStringLiteral(" ⏳");
    else if (state == State::delegated)
        out += QStringLiteral(" 📨");
    if (due) {
        out += QStringLiteral(" 📅 ")
            + Dates::posix(due->date.toLocalTime(),
                due->hasTime ? QStringLiteral("yyyy-MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd"));
    }
    return out;
}

} // namespace RoundTrip
