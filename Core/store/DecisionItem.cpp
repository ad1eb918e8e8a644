/*
 * Builds an item's id and its hash, which covers the same fields as equality.
 */
#include "Core/store/DecisionItem.h"

#include "Core/store/HashOptional.h"

#include <QHashFunctions>

QString DecisionItem::id() const
{
    return meetingID + u'|' + QString::number(line);
}

size_t qHash(const DecisionItem &decision, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, decision.meetingID);
    seed = combine(seed, decision.meetingTitle);
    seed = combine(seed, decision.meetingDate);
    seed = hashOptional(decision.folderName, seed);
    seed = combine(seed, decision.text);
    return combine(seed, decision.line);
}
