// Feeds arbitrary note lines to the action-line grammar. Beyond not crashing, a line that
// reads as an action must survive being written back in the standard form: reading that
// form again gives the same action, and writing it once more gives the same line. What the
// standard form does not keep of the original line (the case of the x, where the marker and
// the date stood, the form the date was typed in, connector words, spacing) is dropped by
// the first reading already, so the first standard form is a fixed point.
#include "Core/store/ActionLine.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Control characters spelled out, so that a report shows every character of the line.
QString visible(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
            : QString(c);
    return out;
}

std::string show(const ActionLine::Todo &todo)
{
    return QStringLiteral("done=%1 state=%2 due=%3 hasTime=%4 text=«%5»")
        .arg(todo.done)
        .arg(ActionStates::rawValue(todo.state), todo.due ? todo.due->toString(Qt::ISODateWithMs) : QStringLiteral("-"))
        .arg(todo.hasTime)
        .arg(visible(todo.text))
        .toStdString();
}

[[noreturn]] void fail(const char *what, const QString &line, const QString &written)
{
    std::fprintf(stderr,
        "action-line round trip: %s\n  line:    «%s»\n  written: «%s»\n",
        what,
        visible(line).toUtf8().constData(),
        visible(written).toUtf8().constData());
    std::abort();
}

void checkLine(const QString &line)
{
    // Readers that must merely not fail on any text.
    QString text = line;
    if (!ActionLine::extractDueDate(text) && text != line)
        fail("extractDueDate changed a text in which it found no date", line, text);
    for (const QString &name : ActionLine::owners(line))
        (void)ActionLine::isGenericOwnerLabel(name);
    (void)ActionLine::body(line);
    (void)ActionLine::actionKey(QStringLiteral("m"), line);
    (void)ActionLine::reminderTitle(line);

    const auto first = ActionLine::parseTodo(line);
    if (!first)
        return;
    if (first->text.isEmpty())
        fail("an action with an empty text", line, QString());
    if (!first->due && first->hasTime)
        fail("a time without a due date", line, QString());
    if (first->due && !first->due->isValid())
        fail("an invalid due date", line, QString());

    const QString indentation = ActionLine::indentation(line);
    const QString written
        = ActionLine::standardLine(indentation, first->done, first->text, first->state, first->due, first->hasTime);
    const auto second = ActionLine::parseTodo(written);
    if (!second)
        fail("the standard form does not read as an action", line, written);
    if (*second != *first) {
        std::fprintf(stderr, "  first:  %s\n  second: %s\n", show(*first).c_str(), show(*second).c_str());
        fail("the standard form reads back differently", line, written);
    }
    const QString again = ActionLine::standardLine(ActionLine::indentation(written),
        second->done,
        second->text,
        second->state,
        second->due,
        second->hasTime);
    if (again != written)
        fail("the standard form is not stable", written, again);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A zone with daylight-saving changes exercises the gaps and overlaps of local time.
    setenv("TZ", "Europe/Rome", 0);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Notes are UTF-8 split at "\n"; undecodable bytes read as replacement characters.
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &line : input.split(u'\n'))
        checkLine(line);
    return 0;
}
