/*
 * An FTS5 tokenizer that wraps another one. It cuts UTF-8 text into words by the shared word rule,
 * gives each word to the wrapped tokenizer on its own, and shifts the reported offsets back to the
 * whole text. Registration gets the FTS5 interface from the connection and passes it on as
 * context, through which each new instance finds and creates the tokenizer it wraps. An instance
 * owns that tokenizer until it is destroyed.
 */
#include "Core/files/index/WordTokenizer.h"

#include "Core/files/index/TermSplit.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <memory>

namespace {

using TokenCallback = int (*)(void *, int, const char *, int, int, int);

// The wrapped tokenizer, one per table.
struct Instance {
    fts5_tokenizer next{};
    Fts5Tokenizer *nextInstance = nullptr;
};

// The offsets a word's tokens report, moved from the word to the whole text.
struct Forward {
    void *context = nullptr;
    TokenCallback token = nullptr;
    int offset = 0;
    int count = 0; // tokens the wrapped tokenizer gave for the word
};

// FTS5 hands out its interface by writing to a pointer bound under the type name "fts5_api_ptr",
// which must match exactly. The result stays null when the statement cannot be prepared, as in an
// SQLite without FTS5.
fts5_api *apiOf(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1);", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

// One UTF-8 character at `at`; a malformed byte reads as a one-byte non-word.
char32_t decode(const unsigned char *text, int size, int at, int *length)
{
    const unsigned char lead = text[at];
    *length = 1;
    if (lead < 0x80)
        return lead;
    int count = 0;
    char32_t c = 0;
    // The smallest code point that needs this many bytes, used to refuse overlong forms: C0 AF
    // decodes to 0x2F, below 0x80.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        count = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return 0xFFFD;
    }
    for (int i = 1; i <= count; ++i) {
        if (at + i >= size || (text[at + i] & 0xC0) != 0x80)
            return 0xFFFD;
        // Each continuation byte adds six bits: C3 A8 gives (0x03 << 6) | 0x28 = 0xE8, "è".
        c = (c << 6) | (text[at + i] & 0x3F);
    }
    // `length` is still 1 on every refusal, so the caller moves one byte on and can pick up at the
    // next valid lead byte.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0xFFFD;
    *length = count + 1;
    return c;
}

// For a word starting at byte 10, a token at 0 to 4 is reported at 10 to 14. The callback's result
// is returned unchanged, so that an error or a stop reaches the wrapped tokenizer.
int forward(void *context, int flags, const char *token, int size, int start, int end)
{
    auto *to = static_cast<Forward *>(context);
    ++to->count;
    return to->token(to->context, flags, token, size, start + to->offset, end + to->offset);
}

int create(void *context, const char **args, int count, Fts5Tokenizer **out)
{
    auto *api = static_cast<fts5_api *>(context);
    // The first argument names the wrapped tokenizer and the rest are its own options.
    const char *name = count > 0 ? args[0] : "unicode61";
    void *nextContext = nullptr;
    auto instance = std::make_unique<Instance>();
    if (const int rc = api->xFindTokenizer(api, name, &nextContext, &instance->next); rc != SQLITE_OK)
        return rc;
    const int rc = instance->next.xCreate(nextContext,
        count > 0 ? args + 1 : nullptr,
        count > 0 ? count - 1 : 0,
        &instance->nextInstance);
    // `*out` is set only on success; on an early return the unique_ptr frees the instance.
    if (rc != SQLITE_OK)
        return rc;
    *out = reinterpret_cast<Fts5Tokenizer *>(instance.release());
    return SQLITE_OK;
}

void destroy(Fts5Tokenizer *tokenizer)
{
    std::unique_ptr<Instance> instance(reinterpret_cast<Instance *>(tokenizer));
    // The wrapped tokenizer goes first, while the method table that deletes it still exists.
    if (instance->nextInstance)
        instance->next.xDelete(instance->nextInstance);
}

int tokenize(Fts5Tokenizer *tokenizer, void *context, int flags, const char *text, int size, TokenCallback token)
{
    const auto *instance = reinterpret_cast<const Instance *>(tokenizer);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const auto word = [&](int start, int end) {
        Forward to{context, token, start};
        const int rc = instance->next.xTokenize(instance->nextInstance, &to, flags, text + start, end - start, forward);
        if (rc != SQLITE_OK || to.count > 0)
            return rc;
        // A word of letters newer than the wrapped tokenizer's tables, which it takes for
        // separators: the word is its own token, case-folded, so that its text still finds it.
        const QByteArray folded = QString::fromUtf8(text + start, end - start).toCaseFolded().toUtf8();
        return token(context, 0, folded.constData(), int(folded.size()), start, end);
    };
    int start = -1;
    bool based = false;
    for (int at = 0; at < size;) {
        int length = 1;
        // The same scan as TermSplit::pieces, over bytes instead of UTF-16 units; the two must
        // change together, or queries and index would disagree on words. A malformed byte reads as
        // U+FFFD, which separates words.
        const char32_t c = decode(bytes, size, at, &length);
        const bool inWord = TermSplit::isWordCharacter(c);
        if (inWord && start < 0) {
            start = at;
            based = false;
        } else if (!inWord && start >= 0) {
            // A failed word ends the whole text at once, with its code handed back to FTS5.
            if (based)
                if (const int rc = word(start, at); rc != SQLITE_OK)
                    return rc;
            start = -1;
        }
        based = based || (inWord && TermSplit::isWordBase(c));
        at += length;
    }
    return start >= 0 && based ? word(start, size) : SQLITE_OK;
}

} // namespace

namespace WordTokenizer {

bool registerWith(sqlite3 *db)
{
    fts5_api *api = db ? apiOf(db) : nullptr;
    if (!api || api->iVersion < 2)
        return false;
    // FTS5 copies this table, so a local is enough. The interface is also passed as the context
    // that create() reads.
    fts5_tokenizer methods{create, destroy, tokenize};
    return api->xCreateTokenizer(api, kName, api, &methods, nullptr) == SQLITE_OK;
}

} // namespace WordTokenizer
