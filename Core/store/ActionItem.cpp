#include "Core/store/ActionItem.h"

#include "Core/store/ActionLine.h"
#include "Core/store/HashOptional.h"

#include <QCoreApplication>
#include <QHashFunctions>

namespace ActionStates {

QString rawValue(ActionState state)
{
    switch (state) {
    case ActionState::none:
        return QStringLiteral("none");
    case ActionState::waiting:
        return QStringLiteral("waiting");
    case ActionState::delegated:
        return QStringLiteral("delegated");
    }
    return QStringLiteral("none");
}

std::optional<ActionState> fromRaw(const QString &raw)
{
    for (ActionState state : allCases())
        if (rawValue(state) == raw)
            return state;
    return std::nullopt;
}

QString label(ActionState state)
{
    switch (state) {
    case ActionState::none:
        return QCoreApplication::translate("ActionState", "Nessuno stato");
    case ActionState::waiting:
        return QCoreApplication::translate("ActionState", "In attesa");
    case ActionState::delegated:
        return QCoreApplication::translate("ActionState", "Delegata");
    }
    return QCoreApplication::translate("ActionState", "Nessuno stato");
}

QString marker(ActionState state)
{
    switch (state) {
    case ActionState::none:
        return QString();
    case ActionState::waiting:
        return QStringLiteral("\u23F3");
    case ActionState::delegated:
        return QStringLiteral("\U0001F4E8");
    }
    return QString();
}

} // namespace ActionStates

QString ActionItem::body() const
{
    return ActionLine::body(text);
}

size_t qHash(const ActionItem &item, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.id);
    seed = combine(seed, item.meetingID);
    seed = combine(seed, item.meetingTitle);
    seed = combine(seed, item.meetingDate);
    seed = hashOptional(item.folderName, seed);
    seed = combine(seed, item.file);
    seed = combine(seed, item.line);
    seed = combine(seed, item.text);
    seed = combine(seed, item.done);
    seed = hashOptional(item.due, seed);
    seed = combine(seed, item.hasTime);
    seed = combine(seed, item.owners);
    return combine(seed, ActionStates::rawValue(item.state));
}
