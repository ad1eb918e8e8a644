// The desktop-entry reader of "Aggiungi app…": any bytes give an identifier and one line of
// name; an entry built from the input (launchers with their options before a program, a name
// with the format's escapes, an Exec line or none) gives back the program it starts and its name.
#include "tests/fuzz/FuzzSupport.h"
#include "ui/settings/DesktopAppEntry.h"

#include "Core/base/FileIO.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Set once in LLVMFuzzerInitialize, which libFuzzer calls before the first input. Each input
// overwrites the same two entry files in it.
QString s_folder;

// The input read a byte at a time; zeros once it runs out.
class Recipe
{
public:
    // Keeps the pointer without copying the bytes, so a Recipe must not outlive the call that was
    // given the data.
    Recipe(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Uses up one byte for each choice, so count must lie between 1 and 256 for every value to be
    // reachable. A byte of 200 with a count of 9 picks 2.
    int pick(int count) { return next() % count; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Line and paragraph separators have Unicode categories of their own, so the test for control
// characters does not cover them.
bool hidden(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

void checkEntry(const DesktopAppEntry &entry, const QString &input)
{
    if (entry.id.isEmpty() || entry.id.contains(u'/') || std::any_of(entry.id.cbegin(), entry.id.cend(), hidden))
        Fuzz::fail("desktop-entry",
            "an identifier that is empty, a path or holds a control character",
            entry.id + u" ← "_qs + input);
    if (entry.name.isEmpty() || std::any_of(entry.name.cbegin(), entry.name.cend(), hidden))
        Fuzz::fail("desktop-entry", "a name that is empty or not one line", entry.name + u" ← "_qs + input);
}

// One to eight characters. The first is a letter or a digit whatever the alphabet, so a token
// cannot start with a hyphen and pass for an option. The size given must leave out the terminating
// zero of the alphabet.
QString token(Recipe &recipe, const char *alphabet, int alphabetSize)
{
    static const char first[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int length = 1 + recipe.pick(8);
    QString out(QChar::fromLatin1(first[recipe.pick(int(sizeof first) - 1)]));
    for (int i = 1; i < length; ++i)
        out += QChar::fromLatin1(alphabet[recipe.pick(alphabetSize)]);
    return out;
}

QString programToken(Recipe &recipe)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-+";
    QString program = token(recipe, alphabet, int(sizeof alphabet) - 1);
    // A launcher's own name would be read as one.
    static const QStringList launchers = {u"env"_qs,
        u"nice"_qs,
        u"ionice"_qs,
        u"nohup"_qs,
        u"setsid"_qs,
        u"taskset"_qs,
        u"firejail"_qs,
        u"gamemoderun"_qs,
        u"prime-run"_qs,
        u"optirun"_qs,
        u"primusrun"_qs,
        u"sh"_qs,
        u"bash"_qs,
        u"dash"_qs,
        u"zsh"_qs,
        u"flatpak"_qs};
    // The added letter takes the word off the list: "env" becomes "envx".
    if (launchers.contains(program))
        program += u'x';
    return program;
}

QString variableName(Recipe &recipe)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
    return token(recipe, alphabet, int(sizeof alphabet) - 1).toUpper();
}

// A launcher with options, as a desktop entry would write it before the program.
QStringList launcher(Recipe &recipe)
{
    // The cases mix options that take the next word, such as "-n 5", with options that carry their
    // value or have none. A reader that confuses the two takes a value for the program, or the
    // program for a value.
    switch (recipe.pick(9)) {
    case 0: {
        QStringList env{u"env"_qs};
        const int options = recipe.pick(4);
        for (int i = 0; i < options; ++i) {
            switch (recipe.pick(7)) {
            case 0:
                env << u"-i"_qs;
                break;
            case 1:
                env << u"-0"_qs;
                break;
            case 2:
                // The name is a word of its own here and attached to the option in the two cases
                // below; all three forms have to be skipped.
                env << u"-u"_qs << variableName(recipe);
                break;
            case 3:
                env << u"--unset="_qs + variableName(recipe);
                break;
            case 4:
                env << u"-u"_qs + variableName(recipe);
                break;
            case 5:
                env << u"-C"_qs << u"/tmp"_qs;
                break;
            default:
                env << variableName(recipe) + u"=value"_qs;
            }
        }
        if (recipe.pick(4) == 0)
            env << u"--"_qs;
        return env;
    }
    case 1: {
        static const QStringList forms[] = {{}, {u"-n"_qs, u"5"_qs}, {u"-5"_qs}, {u"--adjustment=3"_qs}};
        return QStringList{u"nice"_qs} + forms[recipe.pick(4)];
    }
    case 2:
        return {u"nohup"_qs};
    case 3:
        return recipe.pick(2) ? QStringList{u"setsid"_qs, u"-f"_qs} : QStringList{u"setsid"_qs};
    case 4:
        return {u"ionice"_qs, u"-c"_qs, u"3"_qs, u"-n"_qs, u"7"_qs};
    case 5:
        return recipe.pick(2) ? QStringList{u"taskset"_qs, u"-c"_qs, u"0,1"_qs} : QStringList{u"taskset"_qs, u"0x3"_qs};
    case 6:
        return {u"gamemoderun"_qs};
    case 7:
        return {u"prime-run"_qs};
    default:
        return recipe.pick(2) ? QStringList{u"firejail"_qs, u"--noprofile"_qs} : QStringList{u"firejail"_qs};
    }
}

// Builds an entry file and, from the same choices, the result it should give, then compares that
// with what the reader returns. Adding a choice in the middle shifts the meaning of the bytes
// after it, so saved inputs then build other entries.
void checkBuiltEntry(const uint8_t *data, size_t size)
{
    Recipe recipe(data, size);
    const uint8_t flags = recipe.next();
    const bool hasExec = flags & 1;
    const bool hasName = flags & 2;
    const bool quoteProgram = flags & 4;
    const bool escapeSpaces = flags & 8;
    // A damaged line: a control character inside the program's name.
    const bool damaged = flags & 128;

    // The name: printable pieces and escapes, the escapes reading as white space.
    static const char *const pieces[] = {"a", "Z", " ", "é", "Rec", "\\n", "\\t", "\\r", "\\s", "\\\\"};
    // Runs parallel to the pieces above: the same index gives the text as written and as read.
    // Both arrays and the count passed to pick must change together.
    static const char *const read[] = {"a", "Z", " ", "é", "Rec", " ", " ", " ", " ", "\\"};
    QString nameText;
    QString nameRead;
    const int nameLength = recipe.pick(12);
    for (int i = 0; i < nameLength; ++i) {
        const int piece = recipe.pick(10);
        nameText += QString::fromUtf8(pieces[piece]);
        nameRead += QString::fromUtf8(read[piece]);
    }
    QString program = programToken(recipe);
    if (damaged) {
        // Not white space either, which would split the argument instead.
        static const char16_t controls[] = {0x0, 0x1, 0x1b, 0x7f};
        // The position runs from 0 to the size inclusive, so the character can also land before or
        // after the whole name.
        program.insert(recipe.pick(int(program.size()) + 1), QChar(controls[recipe.pick(4)]));
    }
    static const char *const folders[] = {"", "/usr/bin/", "/opt/My App/"};
    // The folder does not appear in the expected identifier. The one with a space forces the
    // quotes below, since the path would otherwise split into two arguments.
    const QString folder = QString::fromUtf8(folders[recipe.pick(3)]);
    QStringList arguments;
    // Up to three launchers in a row, as in "nohup nice -n 5 program", so the reader has to go on
    // skipping after the first.
    const int launchers = recipe.pick(4);
    for (int i = 0; i < launchers; ++i)
        arguments += launcher(recipe);
    const QString path = folder + program;
    arguments << (quoteProgram || path.contains(u' ') ? u'"' + path + u'"' : path);
    static const QStringList trailing[] = {{}, {u"%U"_qs}, {u"--flag"_qs, u"%f"_qs}};
    arguments += trailing[recipe.pick(3)];
    QString exec = arguments.join(u' ');
    // This also replaces the spaces between arguments and inside quotes, so the reader has to undo
    // the escapes before it splits the line.
    if (escapeSpaces)
        exec.replace(u' ', u"\\s"_qs);

    QByteArray file = "[Desktop Entry]\nType=Application\n";
    if (hasName)
        file += "Name=" + nameText.toUtf8() + '\n';
    if (hasExec)
        file += "Exec=" + exec.toUtf8() + '\n';
    // A second group with its own name and program. A reader that runs past the first group would
    // return "other", most visibly when the first has no Name or Exec line.
    file += "[Desktop Action other]\nName=Other\nExec=other\n";
    const QString entryPath = s_folder + u"/built-entry.desktop"_qs;
    (void)FileIO::writeData(entryPath, file);

    // Trims the name and folds each run of white space into one space: "Rec", a space, an escaped
    // line break and "Z" are expected as "Rec Z".
    const QString shownName = nameRead.simplified();
    // The identifier and the name fall back to the file's base name independently: a damaged
    // program still leaves a good name in place, and a blank name still leaves the program.
    const DesktopAppEntry expected{hasExec && !damaged ? program : u"built-entry"_qs,
        hasName && !shownName.isEmpty() ? shownName : u"built-entry"_qs};
    const DesktopAppEntry entry = DesktopAppEntry::read(entryPath);
    if (entry != expected)
        Fuzz::fail("desktop-entry",
            "the entry does not give its program and name",
            entry.id + u" | "_qs + entry.name + u" ← "_qs + QString::fromUtf8(file));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The private home has to exist first, because the folder lies inside it.
    s_folder = Fuzz::isolate() + u"/entries"_qs;
    QDir().mkpath(s_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The bytes as an entry of their own.
    const QString path = s_folder + u"/any.desktop"_qs;
    (void)FileIO::writeData(path, Fuzz::bytes(data, size));
    checkEntry(DesktopAppEntry::read(path), Fuzz::text(data, size));
    // No entry is written under this name, so the reader must still come up with an identifier and
    // a name when there is nothing to read.
    checkEntry(DesktopAppEntry::read(s_folder + u"/missing.desktop"_qs), {});
    // Takes the raw input as an Exec line, without a file around it. An empty result passes; only
    // a slash left in the program fails.
    if (const QString program = DesktopAppEntry::programOf(Fuzz::text(data, size)); program.contains(u'/'))
        Fuzz::fail("desktop-entry", "a program with a folder", program);

    // The same bytes serve again, this time as choices rather than as file content.
    checkBuiltEntry(data, size);
    return 0;
}
