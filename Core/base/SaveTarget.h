#pragma once

#include <QCoreApplication>
#include <QString>
#include <QUrl>

// Where a file the user saves goes and what they read when it could not be written: shared by
// the note export, the library export and the problem report, so each says the same.
class SaveTarget
{
    Q_DECLARE_TR_FUNCTIONS(SaveTarget)

public:
    // Where the save panels start: the documents folder, else the home folder.
    static QUrl documentsFolder();
    // "~/…" under the home folder.
    [[nodiscard]] static QString shownPath(const QString &path);
    // Why a file could not be written at `path`: a folder that is not there, one that takes no
    // writing, else a full disk.
    [[nodiscard]] static QString failureFor(const QString &path);
    static QString failureBody();
};
