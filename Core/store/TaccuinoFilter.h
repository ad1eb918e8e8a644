/*
 * Gives the notebook page its filter choices, their translated labels and the test that decides
 * whether an entry appears under a choice.
 */
#pragma once

#include "Core/store/Meeting.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// The filter of the notebook page.
enum class TaccuinoFilter { all, notes, debrief };

namespace TaccuinoFilters {

inline QList<TaccuinoFilter> allCases()
{
    return {TaccuinoFilter::all, TaccuinoFilter::notes, TaccuinoFilter::debrief};
}

inline QString label(TaccuinoFilter filter)
{
    switch (filter) {
    case TaccuinoFilter::all:
        return QCoreApplication::translate("TaccuinoFilter", "Tutto");
    case TaccuinoFilter::notes:
        return QCoreApplication::translate("TaccuinoFilter", "Note");
    case TaccuinoFilter::debrief:
        return QCoreApplication::translate("TaccuinoFilter", "Mettiti in discussione");
    }
    return {};
}

// The notes and debrief filters split entries on `isDebrief`, so an entry matches exactly one of
// them as well as `all`.
inline bool shows(TaccuinoFilter filter, const Meeting &entry)
{
    switch (filter) {
    case TaccuinoFilter::all:
        return true;
    case TaccuinoFilter::notes:
        return !entry.isDebrief;
    case TaccuinoFilter::debrief:
        return entry.isDebrief;
    }
    // Reached only by a value outside the enumerators, which shows nothing.
    return false;
}

} // namespace TaccuinoFilters
