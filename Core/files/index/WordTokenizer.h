#pragma once

struct sqlite3;

// The full-text index's tokenizer: the text cut into words by TermSplit's rule, each word
// then handed to the tokenizer named in its arguments (unicode61 with its options) for case
// and accent folding. Notes are indexed and queries are read by the same rule as the query
// builders and the highlighter use, so a word one of them sees is a word for all.
namespace WordTokenizer {

// The name to give in "tokenize = '…'", followed by the wrapped tokenizer and its options.
inline constexpr const char *kName = "norvane_words";

// Registers the tokenizer on one connection; every connection that opens the table needs it.
[[nodiscard]] bool registerWith(sqlite3 *db);

} // namespace WordTokenizer
