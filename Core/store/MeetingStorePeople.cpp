// People, their name variants ("_people.json") and the decisions list.
#include "Core/store/MeetingStore.h"

#include "Core/files/TextKit.h"

void MeetingStore::loadPeopleAliases() { }

QString MeetingStore::canonicalPersonName(const QString &name) const
{
    return m_personAliasMap.value(TextKit::fold(name), name);
}
