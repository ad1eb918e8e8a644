/*
 * Supplies the option lists of the appearance page as value and label maps, keeps the raw value of
 * the chosen language, and works out how many theme columns fit a width. A language choice is
 * checked, stored, applied and only then announced.
 */
#include "ui/settings/AppearancePageModel.h"

#include "Core/ai/AppLanguage.h"
#include "ui/theme/AppAppearance.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

constexpr double minimumColumn = 120;
constexpr double gridSpacing = 12;

} // namespace

AppearancePageModel::AppearancePageModel(QObject *parent)
    : QObject(parent)
    , m_language(AppLanguages::rawValue(AppLanguages::current()))
{
}

QVariantList AppearancePageModel::languageOptions() const
{
    // Language names are not translated, so each stays readable whatever language is active.
    return {
        QVariantMap{{u"value"_qs, u"system"_qs}, {u"label"_qs, u"Automatica (sistema)"_qs}},
        QVariantMap{{u"value"_qs, u"it"_qs}, {u"label"_qs, u"Italiano"_qs}},
        QVariantMap{{u"value"_qs, u"en"_qs}, {u"label"_qs, u"English"_qs}},
    };
}

QVariantList AppearancePageModel::appearanceOptions() const
{
    return {
        QVariantMap{{u"value"_qs, rawValue(AppAppearance::System)}, {u"label"_qs, tr("Sistema")}},
        QVariantMap{{u"value"_qs, rawValue(AppAppearance::Light)}, {u"label"_qs, tr("Chiaro")}},
        QVariantMap{{u"value"_qs, rawValue(AppAppearance::Dark)}, {u"label"_qs, tr("Scuro")}},
    };
}

QVariantList AppearancePageModel::textSizeOptions() const
{
    // The body, third title, title and large title styles of the views.
    return {
        QVariantMap{{u"value"_qs, 0}, {u"pixelSize"_qs, 13}},
        QVariantMap{{u"value"_qs, 1}, {u"pixelSize"_qs, 15}},
        QVariantMap{{u"value"_qs, 2}, {u"pixelSize"_qs, 22}},
        QVariantMap{{u"value"_qs, 3}, {u"pixelSize"_qs, 26}},
    };
}

void AppearancePageModel::chooseLanguage(const QString &raw)
{
    // An unknown raw value yields nothing and is ignored.
    const std::optional<AppLanguage> chosen = AppLanguages::fromRaw(raw);
    if (!chosen || raw == m_language)
        return;
    m_language = raw;
    AppLanguages::set(*chosen);
    Q_EMIT languageChanged();
    Q_EMIT languageChosen();
}

int AppearancePageModel::themeColumns(double width)
{
    // NaN and infinity must stop here, as converting them to int is undefined.
    if (!std::isfinite(width) || width < minimumColumn)
        return 1;
    // n columns have n - 1 gaps, so one gap is added to the width before dividing: 384 gives 396 /
    // 132 = 3 columns, 383 gives 2.
    return std::max(1, static_cast<int>(std::floor((width + gridSpacing) / (minimumColumn + gridSpacing))));
}
