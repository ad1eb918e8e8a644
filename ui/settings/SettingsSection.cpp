/*
 * Keeps the settings pages in one table and answers every lookup from it: a section leads to its
 * row by index, and a raw name leads back to its section by a scan. The row order therefore has to
 * match the order of the enum, and it is also the order allCases() gives to the sidebar.
 */
#include "ui/settings/SettingsSection.h"

#include <QCoreApplication>

namespace SettingsSections {

namespace {

// The title is the untranslated source text, kept as a plain char pointer because that is what
// translate() takes.
struct Row {
    SettingsSection section;
    const char16_t *raw;
    const char *title;
    const char16_t *symbol;
};

// clang-format off
const Row rows[] = {
    {SettingsSection::profilo, u"profilo", QT_TRANSLATE_NOOP("SettingsSection", "Profilo"), u"person.crop.circle"},
    {SettingsSection::aspetto, u"aspetto", QT_TRANSLATE_NOOP("SettingsSection", "Aspetto"), u"paintbrush"},
    {SettingsSection::registrazione, u"registrazione", QT_TRANSLATE_NOOP("SettingsSection", "Registrazione"), u"record.circle"},
    {SettingsSection::calendario, u"calendario", QT_TRANSLATE_NOOP("SettingsSection", "Calendario e Promemoria"), u"calendar"},
    {SettingsSection::ai, u"ai", QT_TRANSLATE_NOOP("SettingsSection", "Intelligenza Artificiale"), u"sparkles"},
    {SettingsSection::sync, u"sync", QT_TRANSLATE_NOOP("SettingsSection", "Sincronizzazione"), u"icloud"},
    {SettingsSection::archivio, u"archivio", QT_TRANSLATE_NOOP("SettingsSection", "Archivio"), u"folder"},
    {SettingsSection::condivisione, u"condivisione", QT_TRANSLATE_NOOP("SettingsSection", "Condivisione"), u"square.and.arrow.up"},
    {SettingsSection::info, u"info", QT_TRANSLATE_NOOP("SettingsSection", "Informazioni"), u"info.circle"},
};
// clang-format on

const Row &rowOf(SettingsSection section)
{
    // The enum's value is the index: registrazione is 2 and finds the third row. A row out of step
    // with the enum would give a page another page's name, title and symbol.
    return rows[static_cast<int>(section)];
}

} // namespace

const QList<SettingsSection> &allCases()
{
    static const QList<SettingsSection> cases = [] {
        QList<SettingsSection> list;
        for (const Row &row : rows)
            list.append(row.section);
        return list;
    }();
    return cases;
}

QString rawValue(SettingsSection section)
{
    return QString::fromUtf16(rowOf(section).raw);
}

std::optional<SettingsSection> fromRaw(const QString &raw)
{
    for (const Row &row : rows) {
        if (raw == QString::fromUtf16(row.raw))
            return row.section;
    }
    return std::nullopt;
}

QString title(SettingsSection section)
{
    // QT_TRANSLATE_NOOP in the table only marks the text; the lookup happens here at each call,
    // under the same "SettingsSection" context.
    return QCoreApplication::translate("SettingsSection", rowOf(section).title);
}

QString symbol(SettingsSection section)
{
    return QString::fromUtf16(rowOf(section).symbol);
}

} // namespace SettingsSections
