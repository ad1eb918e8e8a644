/*
 * Converts the appearance choice to and from its stored text, with rawValue() as the single source
 * of the spellings.
 */
#include "ui/theme/AppAppearance.h"

QString rawValue(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::Light:
        return QStringLiteral("light");
    case AppAppearance::Dark:
        return QStringLiteral("dark");
    case AppAppearance::System:
        break;
    }
    return QStringLiteral("system");
}

std::optional<AppAppearance> appAppearanceFromRaw(const QString &raw)
{
    // Compares against rawValue() of each listed case, so a new case must join allAppAppearances()
    // to be recognised.
    for (AppAppearance a : allAppAppearances()) {
        if (rawValue(a) == raw)
            return a;
    }
    return std::nullopt;
}

const QList<AppAppearance> &allAppAppearances()
{
    static const QList<AppAppearance> cases = {AppAppearance::System, AppAppearance::Light, AppAppearance::Dark};
    return cases;
}
