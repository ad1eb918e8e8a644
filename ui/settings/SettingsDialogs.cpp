/*
 * Implements the settings file panels with Qt's file dialogs and holds the one instance the
 * callers share. shared() creates these dialogs on first use unless setShared() has put another
 * implementation in place. Each panel blocks its caller until the user chooses or cancels.
 */
#include "ui/settings/SettingsDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

namespace {

class FileDialogs : public SettingsDialogs
{
public:
    QString backupSaveLocation() override
    {
        QFileDialog dialog(nullptr);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QCoreApplication::translate("SettingsDialogs", "Preferenze Norvane (*.norvaneprefs)"));
        // Completes a name typed without an extension: "backup" becomes "backup.norvaneprefs".
        dialog.setDefaultSuffix(QStringLiteral("norvaneprefs"));
        dialog.setDirectory(QDir::homePath());
        dialog.selectFile(QStringLiteral("Norvane-preferenze.norvaneprefs"));
        return chosen(dialog);
    }

    QString backupOpenLocation() override
    {
        QFileDialog dialog(nullptr);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QCoreApplication::translate("SettingsDialogs", "Preferenze Norvane (*.norvaneprefs)"),
            QCoreApplication::translate("SettingsDialogs", "JSON (*.json)")});
        dialog.setDirectory(QDir::homePath());
        return chosen(dialog);
    }

    QString exportFolder() override
    {
        QFileDialog dialog(nullptr,
            QCoreApplication::translate("SettingsDialogs",
                "Scegli dove esportare tutte le note (un file .md per registrazione)"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setLabelText(QFileDialog::Accept, QCoreApplication::translate("SettingsDialogs", "Esporta qui"));
        dialog.setDirectory(QDir::homePath());
        return chosen(dialog);
    }

private:
    // Runs the dialog modally and reduces its outcome to one path; the three panels use modes that
    // select a single entry, so the first is the whole choice.
    static QString chosen(QFileDialog &dialog)
    {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

// Returned by reference so that shared() and setShared() work on the same slot, which is created
// at the first call.
std::shared_ptr<SettingsDialogs> &installed()
{
    static std::shared_ptr<SettingsDialogs> dialogs;
    return dialogs;
}

} // namespace

SettingsDialogs &SettingsDialogs::shared()
{
    if (!installed())
        installed() = std::make_shared<FileDialogs>();
    return *installed();
}

// The previous object is destroyed here if the slot was its last owner, so a reference obtained
// earlier from shared() must not be kept across this call.
void SettingsDialogs::setShared(std::shared_ptr<SettingsDialogs> dialogs)
{
    installed() = std::move(dialogs);
}
