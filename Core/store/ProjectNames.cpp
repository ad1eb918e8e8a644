/*
 * Derives identity keys from project names and compares names loosely, using ICU and falling back
 * on Qt when ICU reports a failure. Keys do not depend on the interface language, whereas loose
 * comparison follows the collator chosen for it. Equality and sorting both rest on looseCompare,
 * so they agree on which names are alike.
 */
#include "Core/store/ProjectNames.h"

#include "Core/base/IcuStrings.h"
#include "Core/base/TextKit.h"
#include "Core/base/UiLanguage.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>

namespace {

// One collator per thread: the interface language is resolved once, as for the date formats.
const icu::Collator *collator()
{
    // A failed creation is kept as null for the life of the thread, and looseCompare then uses
    // Qt's comparison each time.
    thread_local const std::unique_ptr<icu::Collator> instance = [] {
        const char *locale = UiLanguage::resolvedCode() == u"en" ? "en_US" : "it_IT";
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale(locale), status));
        if (U_FAILURE(status))
            return std::unique_ptr<icu::Collator>();
        // Secondary strength: case is ignored, accents count.
        made->setStrength(icu::Collator::SECONDARY);
        // With normalization on, composed and decomposed spellings of an accented letter compare
        // as equal.
        made->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
        return made;
    }();
    return instance.get();
}

} // namespace

namespace ProjectNames {

QString key(const QString &name)
{
    if (name.isEmpty())
        return name;
    const auto *src = reinterpret_cast<const char16_t *>(name.constData());
    const int32_t n = int32_t(name.size());
    // Lower-casing can lengthen a text: "İ" becomes "i" and a combining dot, two units for one.
    // Eight spare units cover a few of these.
    QString out(n + 8, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(reinterpret_cast<char16_t *>(out.data()), int32_t(out.size()), src, n, "", &status);
    // On overflow ICU still returns the length it needs. The status must be reset before the
    // second call, since ICU functions do nothing when handed a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(length);
        status = U_ZERO_ERROR;
        length = u_strToLower(reinterpret_cast<char16_t *>(out.data()), int32_t(out.size()), src, n, "", &status);
    }
    if (U_FAILURE(status))
        return TextKit::nfc(name.toLower());
    // Cuts off the uninitialized tail before the text is normalized.
    out.resize(length);
    return TextKit::nfc(out);
}

int looseCompare(const QString &a, const QString &b)
{
    const icu::Collator *c = collator();
    if (!c)
        return QString::compare(a, b, Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = c->compare(IcuStrings::alias(a), IcuStrings::alias(b), status);
    if (U_FAILURE(status))
        return QString::compare(a, b, Qt::CaseInsensitive);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

bool looseEquals(const QString &a, const QString &b)
{
    return looseCompare(a, b) == 0;
}

QStringList looseSorted(QStringList names)
{
    // Names that differ only in case, such as "Alfa" and "alfa", keep the order they came in.
    std::stable_sort(names.begin(), names.end(), looseLess);
    return names;
}

} // namespace ProjectNames
