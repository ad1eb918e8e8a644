#include "Core/files/PdfText.h"

#include "Core/files/TextKit.h"

#include <QElapsedTimer>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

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

    QString text;
    int characters = 0;
    const int pages = qMin(document->pages(), limits.maxPages);
    for (int i = 0; i < pages; ++i) {
        if (characters > limits.stopAfterCharacters) {
            // The running count adds pages up; confirm on the joined text before stopping.
            characters = TextKit::graphemeCount(text);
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
        characters += TextKit::graphemeCount(pageText) + 1;
    }
    if (clock.elapsed() > limits.timeBudget.count())
        return std::nullopt;
    return text;
}

} // namespace PdfText
