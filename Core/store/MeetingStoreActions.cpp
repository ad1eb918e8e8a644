// The action list and the editors of action lines.
#include "Core/store/MeetingStore.h"

void MeetingStore::reloadActions() { }
