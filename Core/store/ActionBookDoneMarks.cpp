// Carrying done marks from the previous AI note into a regenerated one, and the "Azioni"
// section rules the note writer relies on.
#include "Core/store/ActionBook.h"

#include "Core/base/FileIO.h"
#include "Core/base/IcuRegex.h"
#include "Core/base/TextKit.h"
#include "Core/store/ActionLine.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// Matches the ticked actions of an old note against the to-do lines of a new one, and turns
// bullets under "Azioni" headings into to-do lines. Both sides are reduced to a comparison key and
// a set of longer words; every old/new pair is scored, and the best pairs are taken first, each
// action at most once. Ticking rewrites lines in place, so the collected line indexes stay valid;
// unmatched old lines are inserted only afterwards.
constexpr qint64 equalKeys = std::numeric_limits<qint64>::max();

const std::optional<IcuRegex> &headingPattern()
{
    static const std::optional<IcuRegex> pattern = IcuRegex::make(QStringLiteral("^#{1,6}\\s"));
    return pattern;
}

const std::optional<IcuRegex> &actionsHeadingPattern()
{
    static const std::optional<IcuRegex> pattern = IcuRegex::make(QStringLiteral("^#{1,6}\\s+Azioni\\s*$"));
    return pattern;
}

// Any level from one to six counts, so a sub-heading also closes an "Azioni" section. If the
// pattern could not be compiled, no line is a heading.
bool isHeading(const QString &line)
{
    return headingPattern() && headingPattern()->firstMatch(line).has_value();
}

bool isActionsHeading(const QString &line)
{
    return actionsHeadingPattern() && actionsHeadingPattern()->matches(line);
}

// True for an empty line too, as there is no character to object.
bool isSpacesAndTabs(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// The text an old and a new action are compared by: no owner, placeholder owner, time
// labels, case or runs of white space.
QString matchingKey(const QString &todoText)
{
    static const std::optional<IcuRegex> whitespace = IcuRegex::make(QStringLiteral("\\s+"));
    QString key = ActionLine::body(todoText).toLower();
    if (whitespace)
        key = whitespace->replaceAll(key, QStringLiteral(" "));
    return TextKit::trimSpacesAndTabs(key);
}

// The words of a key of at least four characters; a combining mark stays with its letter.
QSet<QString> actionTokens(const QString &key)
{
    QSet<QString> tokens;
    QString word;
    const auto flush = [&] {
        // Counted in graphemes, so a letter written with a separate accent counts once. From "per
        // il report" only "report" is kept.
        if (TextKit::graphemeCount(word) >= 4)
            tokens.insert(word);
        word.clear();
    };
    // Walked by code point, so that a character outside the basic plane is not split into two
    // surrogates.
    for (const char32_t c : key.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        const bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing;
        if (QChar::isLetterOrNumber(c) || (mark && !word.isEmpty()))
            word += QString::fromUcs4(&c, 1);
        else
            flush();
    }
    // The last word has no separator after it to trigger this.
    flush();
    return tokens;
}

QStringList insertCarriedActions(const QStringList &carried, QStringList lines)
{
    const QString heading = QStringLiteral("## Azioni");
    if (lines.isEmpty())
        return QStringList{heading} + carried;

    const auto first = std::find_if(lines.cbegin(), lines.cend(), isActionsHeading);
    if (first == lines.cend()) {
        // Text ending in a line break already splits into a last empty line, which serves as the
        // separator.
        if (!lines.constLast().isEmpty())
            lines.append(QString());
        return lines + QStringList{heading} + carried;
    }

    // `start` is the highest place an insertion may take, `end` the heading that closes the
    // section or the end of the note.
    qsizetype start = (first - lines.cbegin()) + 1;
    qsizetype end = start;
    for (; end < lines.size(); ++end) {
        if (!isHeading(lines[end]))
            continue;
        if (!isActionsHeading(lines[end]))
            break;
        start = end + 1; // a repeated "Azioni" heading: the section goes on after the last one
    }
    // Steps back over blank lines so the carried actions join the list above them. With the
    // heading at 0, an action at 1, a blank at 2 and the next heading at 3, `end` is 3 and `at`
    // becomes 2.
    qsizetype at = end;
    while (at > start && isSpacesAndTabs(lines[at - 1]))
        --at;
    for (qsizetype i = 0; i < carried.size(); ++i)
        lines.insert(at + i, carried[i]);
    return lines;
}

} // namespace

QString ActionBook::normalizeActionCheckboxes(const QString &text)
{
    // Group 1 is the indentation, group 2 the text; the lookahead passes over bullets that already
    // have a checkbox. "  * chiamare" becomes "  - [ ] chiamare".
    static const std::optional<IcuRegex> bullet
        = IcuRegex::make(QStringLiteral("^(\\s*)[-*]\\s+(?!\\[[ xX]\\]\\s)(\\S.*)$"));
    if (!bullet)
        return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    bool inSection = false;
    for (QString &line : lines) {
        if (isHeading(line)) {
            // Each heading decides afresh, so several "Azioni" sections in one note are all
            // converted.
            inSection = isActionsHeading(line);
            continue;
        }
        if (!inSection)
            continue;
        if (const std::optional<IcuRegex::Match> match = bullet->firstMatch(line))
            line
                = match->group(1) + QStringLiteral("- [ ] ") + match->group(2) + line.mid(match->start + match->length);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ActionBook::mergeDoneState(const QString &newText, const QString &oldFile)
{
    const std::optional<QString> oldText = FileIO::textOrNone(oldFile);
    if (!oldText)
        return newText;

    struct OldDone {
        QString key;
        QString line;
        QSet<QString> tokens;
    };
    QList<OldDone> oldDone;
    for (const QString &line : oldText->split(QLatin1Char('\n'))) {
        const std::optional<ActionLine::Todo> todo = ActionLine::parseTodo(line);
        if (!todo || !todo->done)
            continue;
        const QString key = matchingKey(todo->text);
        // Trimmed, so a nested action is carried over without its indentation.
        oldDone.append({key, TextKit::trimSpacesAndTabs(line), actionTokens(key)});
    }
    if (oldDone.isEmpty())
        return newText;

    struct NewTodo {
        qsizetype li = 0;
        QString key;
        QSet<QString> tokens;
    };
    QStringList lines = newText.split(QLatin1Char('\n'));
    QList<NewTodo> newTodos;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const std::optional<ActionLine::Todo> todo = ActionLine::parseTodo(lines[i])) {
            const QString key = matchingKey(todo->text);
            newTodos.append({i, key, actionTokens(key)});
        }
    }

    struct Pair {
        qsizetype o = 0;
        qsizetype n = 0;
        qint64 score = 0;
    };
    QList<Pair> pairs;
    for (qsizetype o = 0; o < oldDone.size(); ++o) {
        for (qsizetype n = 0; n < newTodos.size(); ++n) {
            // Identical keys outrank any word count, and match even when their words are all too
            // short to yield tokens.
            qint64 score = equalKeys;
            if (oldDone[o].key != newTodos[n].key)
                score = QSet<QString>(oldDone[o].tokens).intersect(newTodos[n].tokens).size();
            if (score > 0)
                pairs.append({o, n, score});
        }
    }
    // Best scores first, since a pair taken early blocks later ones. Being stable, the sort
    // settles ties by the order of the old note, then of the new one.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) { return a.score > b.score; });

    QSet<qsizetype> usedOld;
    QSet<qsizetype> usedNew;
    QList<qsizetype> toTick;
    for (const Pair &pair : std::as_const(pairs)) {
        if (usedOld.contains(pair.o) || usedNew.contains(pair.n))
            continue;
        // With 2 shared words the shorter action may have at most 4: 4 <= 2 * 2 passes, 5 does
        // not. A rejected pair reserves neither side.
        const qint64 smaller = std::min(oldDone[pair.o].tokens.size(), newTodos[pair.n].tokens.size());
        // One shared word is chance; two or more must cover a good part of the shorter action.
        const bool accepted = pair.score == equalKeys || (pair.score >= 2 && smaller <= 2 * pair.score);
        if (!accepted)
            continue;
        usedOld.insert(pair.o);
        usedNew.insert(pair.n);
        toTick.append(pair.n);
    }

    for (const qsizetype n : std::as_const(toTick)) {
        QString &line = lines[newTodos[n].li];
        const std::optional<ActionLine::Todo> todo = ActionLine::parseTodo(line);
        // A new line already ticked stays as written, yet its old action counts as matched and is
        // not carried in again.
        if (!todo || todo->done)
            continue;
        // Only the done mark comes from the old note; text, state and due date are those of the
        // new line.
        line = ActionLine::standardLine(ActionLine::indentation(line),
            true,
            todo->text,
            todo->state,
            todo->due,
            todo->hasTime);
    }

    QStringList carried;
    for (qsizetype o = 0; o < oldDone.size(); ++o)
        if (!usedOld.contains(o))
            carried.append(oldDone[o].line);
    if (!carried.isEmpty())
        lines = insertCarriedActions(carried, std::move(lines));
    return lines.join(QLatin1Char('\n'));
}
