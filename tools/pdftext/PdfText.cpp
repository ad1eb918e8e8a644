#include "tools/pdftext/PdfText.h"

#include <QElapsedTimer>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>
#include <mutex>

namespace PdfText {

namespace {

void quietPoppler()
{
    // Damaged files make Poppler complain on standard error; the caller only needs "no text".
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string &, void *) {}, nullptr); });
}

QString toQString(const poppler::ustring &text)
{
    const poppler::byte_array utf8 = text.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Characters as the application counts them: grapheme clusters, through ICU. The helper does
// not link the application's text kit, which is built with the sanitizers in test builds.
class GraphemeCounter
{
public:
    GraphemeCounter()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            m_iterator.reset();
    }

    int count(const QString &text) const
    {
        const auto *p = reinterpret_cast<const char16_t *>(text.constData());
        const int32_t n = int32_t(text.size());
        if (!m_iterator) {
            int codePoints = 0;
            for (int32_t i = 0; i < n;) {
                UChar32 c;
                U16_NEXT(p, i, n, c);
                ++codePoints;
            }
            return codePoints;
        }
        UErrorCode status = U_ZERO_ERROR;
        UText *ut = utext_openUChars(nullptr, p, n, &status);
        if (U_FAILURE(status))
            return int(n);
        int count = 0;
        m_iterator->setText(ut, status);
        if (U_SUCCESS(status)) {
            m_iterator->first();
            while (m_iterator->next() != icu::BreakIterator::DONE)
                ++count;
        }
        utext_close(ut);
        return count;
    }

private:
    std::unique_ptr<icu::BreakIterator> m_iterator;
};

} // namespace

std::optional<QString> extract(const QByteArray &data, const Limits &limits)
{
    quietPoppler();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(data.constData(), int(data.size())));
    if (!document || document->is_locked())
        return std::nullopt;

    const GraphemeCounter graphemes;
    QString text;
    int characters = 0;
    const int pages = qMin(document->pages(), limits.maxPages);
    for (int i = 0; i < pages; ++i) {
        if (characters > limits.stopAfterCharacters) {
            // The running count adds pages up; confirm on the joined text before stopping.
            characters = graphemes.count(text);
            if (characters > limits.stopAfterCharacters)
                break;
        }
        if (clock.elapsed() > limits.timeBudget.count())
            return std::nullopt;
        std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page)
            continue;
        QString pageText = toQString(page->text());
        // Poppler ends every page with a line end and a form feed; the page break is ours to add.
        while (pageText.endsWith(u'\f'))
            pageText.chop(1);
        if (pageText.endsWith(u'\n'))
            pageText.chop(1);
        if (pageText.isEmpty())
            continue;
        text += pageText + QLatin1Char('\n');
        characters += graphemes.count(pageText) + 1;
    }
    if (clock.elapsed() > limits.timeBudget.count())
        return std::nullopt;
    return text;
}

} // namespace PdfText
