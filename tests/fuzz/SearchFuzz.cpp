// The search box and the highlighter. Whatever is typed builds a query the full-text index
// accepts; a note is found by its own text; the highlighter's ranges lie on the text's
// characters; a snippet's styled text holds only its own tags.
#include "Core/files/index/MeetingIndex.h"
#include "Core/files/index/SearchHighlight.h"
#include "Core/files/index/WordTokenizer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

namespace {

// Opened once by LLVMFuzzerInitialize and used by store() and match() for every input, so rows
// outlive an input unless they are deleted.
sqlite3 *s_db = nullptr;

// The index's table, in memory, with one row.
void open()
{
    // The order of the chain matters: the table names the norvane_words tokenizer, which has to be
    // registered on this connection before CREATE VIRTUAL TABLE runs.
    if (sqlite3_open(":memory:", &s_db) != SQLITE_OK || !WordTokenizer::registerWith(s_db)
        || sqlite3_exec(s_db,
               "CREATE VIRTUAL TABLE docs_fts USING fts5(id UNINDEXED, title, body, "
               "tokenize = 'norvane_words unicode61 remove_diacritics 2');",
               nullptr,
               nullptr,
               nullptr)
            != SQLITE_OK)
        Fuzz::fail("search", "no in-memory index", QString::fromUtf8(sqlite3_errmsg(s_db)));
}

void store(const QString &body)
{
    // The previous input's note goes first, so that a match can come only from the body stored
    // now.
    sqlite3_exec(s_db, "DELETE FROM docs_fts;", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(s_db, "INSERT INTO docs_fts (id, title, body) VALUES ('n', '', ?);", -1, &insert, nullptr);
    // The body is indexed in the form indexedText() gives it, not as typed. The title is left
    // empty and id is UNINDEXED, so a query can match on the body alone.
    const QByteArray utf8 = SearchHighlight::indexedText(body).toUtf8();
    sqlite3_bind_text(insert, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE)
        Fuzz::fail("search", "the note cannot be indexed", QString::fromUtf8(sqlite3_errmsg(s_db)));
    sqlite3_finalize(insert);
}

// The snippets of the matches; none when the index refuses the query.
std::optional<QStringList> match(const QString &query)
{
    sqlite3_stmt *select = nullptr;
    // Column 2 is body, counting id as 0. Matches are put between U+2068 and U+2069, cut text is
    // shown by U+2026, and a snippet holds at most 14 tokens. The query is bound later, so a
    // failure here is one of the statement and not of what was typed.
    if (sqlite3_prepare_v2(s_db,
            "SELECT snippet(docs_fts, 2, '\u2068', '\u2069', '\u2026', 14) FROM docs_fts WHERE docs_fts MATCH ?;",
            -1,
            &select,
            nullptr)
        != SQLITE_OK)
        Fuzz::fail("search", "the search statement", QString::fromUtf8(sqlite3_errmsg(s_db)));
    const QByteArray utf8 = query.toUtf8();
    sqlite3_bind_text(select, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    QStringList snippets;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW)
        snippets.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 0))));
    sqlite3_finalize(select);
    // FTS5 parses the bound query while stepping, so a refused one ends the loop with an error
    // code. That gives nullopt, while an accepted query without matches gives an empty list; the
    // caller tells the two apart.
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return snippets;
}

void checkSnippet(const QString &snippet, bool fromIndex)
{
    QString plain;
    for (const SearchHighlight::Run &run : SearchHighlight::snippetRuns(snippet))
        plain += run.text;
    QString unmarked = snippet;
    unmarked.remove(u'\u2068').remove(u'\u2069');
    // Only the two marks are taken out of unmarked, so the runs must still carry the ellipsis. Raw
    // input may hold marks in any arrangement and is not held to this sum.
    if (fromIndex && plain != unmarked)
        Fuzz::fail("search", "the runs do not add up to the snippet", snippet);
    QString styled = SearchHighlight::escapedSnippet(snippet, QStringLiteral("#0a84ff"));
    // Once the exact highlight tags are gone, an angle bracket still there came from the note
    // unescaped. The colour must be the one passed above, or the opening tags would stay and be
    // reported.
    styled.remove(QStringLiteral("<b><font color=\"#0a84ff\">")).remove(QStringLiteral("</font></b>"));
    if (styled.contains(u'<') || styled.contains(u'>'))
        Fuzz::fail("search", "a tag of the note's own in the styled snippet", styled);
}

void checkRanges(const QString &text, const QString &query)
{
    for (const SearchHighlight::Range &range : SearchHighlight::ranges(SearchHighlight::terms(query), text)) {
        const qsizetype end = range.start + range.length;
        if (range.start < 0 || range.length <= 0 || end > text.size())
            Fuzz::fail("search", "a range outside the text", text);
        // A low surrogate at either edge means a pair was cut. In "a" followed by one character
        // beyond U+FFFF, size 3, an edge at 2 fails while 1 and 3 pass; an end equal to size() is
        // not looked up.
        if ((range.start > 0 && text.at(range.start).isLowSurrogate())
            || (end < text.size() && text.at(end).isLowSurrogate()))
            Fuzz::fail("search", "a range that splits a character", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    open();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    store(text);
    if (const std::optional<QString> query = MeetingIndex::ftsQuery(text)) {
        const std::optional<QStringList> found = match(*query);
        if (!found)
            Fuzz::fail("search", "the index refuses the query", *query);
        if (found->isEmpty())
            Fuzz::fail("search", "a note is not found by its own text", text);
        for (const QString &snippet : *found)
            checkSnippet(snippet, true);
    }
    // Only acceptance is checked here: a question that matches nothing passes.
    if (const std::optional<QString> any = MeetingIndex::ftsQueryAny(text); any && !match(*any))
        Fuzz::fail("search", "the index refuses the question", *any);
    checkRanges(text, text);
    // A snippet as the index gives it, marks and all, with the note's own tags in it.
    checkSnippet(text, false);
    return 0;
}
