#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The settings of this computer in one small JSON file, to carry them to another: a fixed list
// of user defaults and, only when asked, the credentials (the AI providers' keys and the share
// token). The panels come from SettingsDialogs.
namespace SettingsBackup {

// The 22 user-defaults keys the file carries, in order.
[[nodiscard]] const QStringList &keys();
// The secret-store accounts of the AI keys.
[[nodiscard]] const QStringList &keyAccounts();

// The document, pretty-printed with sorted keys; none when it cannot be written.
[[nodiscard]] std::optional<QByteArray> snapshot(bool includeKeys);

// Asks where to write, then writes the file readable by its owner only, also over an existing
// one. Whether a file was written; failures are not shown.
bool exportToFile(bool includeKeys);
// The document written at the path, owner-only, replacing what is there.
[[nodiscard]] bool writeFile(const QString &path, const QByteArray &data);

// Asks for a file, then applies it. Whether a file was read and applied; `skipped` gets a line
// for each value the file carried that was not taken, in the user's words.
[[nodiscard]] bool importFromFile(QStringList *skipped = nullptr);
// Applies a document: the listed keys it carries, the credentials when all are texts.
[[nodiscard]] bool importData(const QByteArray &data, QStringList *skipped = nullptr);

// Why a notes folder from a backup cannot be this computer's storage root (a relative path, no
// folder here, a folder that is neither empty nor already a library); none when it can.
[[nodiscard]] std::optional<QString> notesFolderProblem(const QVariant &value);

} // namespace SettingsBackup
