/*
 * Builds the grouped list in one pass over the meetings, skipping those without a web address,
 * then sorts the notes inside each group and finally the groups themselves.
 */
#include "Core/store/SharedDigest.h"

#include "Core/base/TextKit.h"
#include "Core/store/DigestText.h"
#include "Core/store/ProjectNames.h"

#include <QHash>

#include <algorithm>

namespace SharedDigest {

QList<SharedGroup> groups(const QList<Meeting> &meetings)
{
    QList<SharedGroup> out;
    // Holds indexes into `out` rather than pointers, which an append could invalidate; they stop
    // being valid once the groups are sorted.
    QHash<QString, qsizetype> groupOf;
    for (const Meeting &meeting : meetings) {
        if (!meeting.publishedURL)
            continue;
        // A name that is only spaces and tabs joins the notes without a project.
        const QString project = TextKit::trimSpacesAndTabs(meeting.folderName.value_or(QString()));
        auto found = groupOf.constFind(project);
        if (found == groupOf.constEnd()) {
            found = groupOf.insert(project, out.size());
            out.append({project, {}});
        }
        out[*found].notes.append(meeting);
    }
    for (SharedGroup &group : out)
        DigestText::stableSortByDate(
            group.notes,
            [](const Meeting &m) -> const QDateTime & { return m.date; },
            true);
    std::stable_sort(out.begin(), out.end(), [](const SharedGroup &a, const SharedGroup &b) {
        // The nameless group goes last; two empty names compare as equal, which keeps the ordering
        // strict as the sort requires.
        if (a.project.isEmpty() || b.project.isEmpty())
            return !a.project.isEmpty() && b.project.isEmpty();
        return ProjectNames::looseLess(a.project, b.project);
    });
    return out;
}

} // namespace SharedDigest
