// The transcript formatter's pieces: whatever the transcript, every word goes out once and in
// order, no piece is empty or longer than asked, and a piece cut before its limit ends a sentence.
#include "Core/ai/formatter/TranscriptSplit.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes give the piece's limit: small ones cut often, ones past the look-back
    // of 250 words also try the window where no sentence end is looked for.
    const int maxWords = int(data[0] | (data[1] << 8)) % 700 - 2;
    const QString text = Fuzz::text(data + 2, size - 2);
    const QStringList words = TranscriptSplit::words(text);
    const QStringList pieces = TranscriptSplit::pieces(text, maxWords);
    const int limit = std::max(maxWords, 1);

    if (TranscriptSplit::wordCount(text) != words.size())
        Fuzz::fail("transcript-split", "the word count differs from the words", text);
    if (words.isEmpty()) {
        if (!pieces.isEmpty())
            Fuzz::fail("transcript-split", "a text without words gave pieces", text);
        return 0;
    }
    if (words.size() <= limit) {
        if (pieces != QStringList{text})
            Fuzz::fail("transcript-split", "a text that fits did not come back unchanged", text);
        return 0;
    }

    QStringList out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QStringList pieceWords = TranscriptSplit::words(pieces.at(i));
        if (pieceWords.isEmpty() || pieceWords.size() > limit)
            Fuzz::fail("transcript-split", "a piece is empty or past the limit", pieces.at(i));
        if (pieceWords.join(u' ') != pieces.at(i))
            Fuzz::fail("transcript-split", "a piece's words are not joined by one space", pieces.at(i));
        const QString &lastWord = pieceWords.last();
        const bool endsSentence = lastWord.endsWith(u'.') || lastWord.endsWith(u'!') || lastWord.endsWith(u'?');
        if (i + 1 < pieces.size() && !endsSentence && pieceWords.size() != limit)
            Fuzz::fail("transcript-split", "a piece was cut short without a sentence end", pieces.at(i));
        out += pieceWords;
    }
    if (out != words)
        Fuzz::fail("transcript-split", "the pieces' words are not the text's words", text);
    return 0;
}
