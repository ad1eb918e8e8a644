/*
 * Collects the settings of a file dialog and turns its outcome into accepted() or rejected().
 * open() copies the settings into a new QFileDialog, so changes made while it is up wait for the
 * next one. m_dialog is set only while a dialog is up, which keeps a panel to one dialog at a
 * time. An answer installed for tests takes the place of the dialog altogether.
 */
#include "ui/theme/FilePanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

namespace {

// One answer shared by all panels, built at the first call. While it is empty, open() shows the
// real dialog.
FilePanel::Answer &answer()
{
    static FilePanel::Answer s_answer;
    return s_answer;
}

} // namespace

FilePanel::FilePanel(QObject *parent)
    : QObject(parent)
{
}

FilePanel::~FilePanel()
{
    // The dialog is created without a parent, so nothing else would delete it if the panel goes
    // first.
    if (m_dialog)
        m_dialog->deleteLater();
}

void FilePanel::setAnswerForTests(Answer given)
{
    answer() = std::move(given);
}

void FilePanel::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void FilePanel::setAcceptLabel(const QString &label)
{
    if (label == m_acceptLabel)
        return;
    m_acceptLabel = label;
    Q_EMIT changed();
}

void FilePanel::setFolder(const QUrl &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    Q_EMIT changed();
}

void FilePanel::setFileName(const QString &name)
{
    if (name == m_fileName)
        return;
    m_fileName = name;
    Q_EMIT changed();
}

void FilePanel::setNameFilters(const QStringList &filters)
{
    if (filters == m_nameFilters)
        return;
    m_nameFilters = filters;
    Q_EMIT changed();
}

void FilePanel::setDefaultSuffix(const QString &suffix)
{
    if (suffix == m_defaultSuffix)
        return;
    m_defaultSuffix = suffix;
    Q_EMIT changed();
}

void FilePanel::setChooseFolder(bool on)
{
    if (on == m_chooseFolder)
        return;
    m_chooseFolder = on;
    Q_EMIT changed();
}

void FilePanel::setOpenExisting(bool on)
{
    if (on == m_openExisting)
        return;
    m_openExisting = on;
    Q_EMIT changed();
}

QString FilePanel::startFolder() const
{
    // A URL that is not a local file counts as no folder asked for.
    const QString asked = m_folder.isLocalFile() ? m_folder.toLocalFile() : QString();
    if (!asked.isEmpty() && QFileInfo(asked).isDir())
        return asked;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString FilePanel::acceptText() const
{
    if (!m_acceptLabel.isEmpty())
        return m_acceptLabel;
    // The folder choice wins when both flags are set, in the same order as the branches in open().
    if (m_chooseFolder)
        return tr("Scegli");
    return m_openExisting ? tr("Apri") : tr("Salva");
}

void FilePanel::open()
{
    if (answer()) {
        // The answer is worked out at once, with the settings as they are now; only the signal
        // waits for the event loop, as it would with a real dialog. With the panel as context, the
        // timer does nothing if the panel is destroyed first.
        const std::optional<QString> given = answer()(*this);
        QTimer::singleShot(0, this, [this, given] {
            if (given)
                Q_EMIT accepted(QUrl::fromLocalFile(*given));
            else
                Q_EMIT rejected();
        });
        return;
    }
    // A second open() brings the dialog already up to the front.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    m_dialog = new QFileDialog(nullptr, m_title, startFolder());
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (m_chooseFolder) {
        m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_dialog->setFileMode(QFileDialog::Directory);
        m_dialog->setOption(QFileDialog::ShowDirsOnly, true);
    } else if (m_openExisting) {
        m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_dialog->setFileMode(QFileDialog::ExistingFile);
        if (!m_nameFilters.isEmpty())
            m_dialog->setNameFilters(m_nameFilters);
    } else {
        m_dialog->setAcceptMode(QFileDialog::AcceptSave);
        m_dialog->setFileMode(QFileDialog::AnyFile);
        if (!m_nameFilters.isEmpty())
            m_dialog->setNameFilters(m_nameFilters);
        // Added to a typed name that has no suffix: with "txt", "notes" becomes "notes.txt".
        if (!m_defaultSuffix.isEmpty())
            m_dialog->setDefaultSuffix(m_defaultSuffix);
        if (!m_fileName.isEmpty())
            m_dialog->selectFile(m_fileName);
    }
    m_dialog->setLabelText(QFileDialog::Accept, acceptText());
    m_dialog->setLabelText(QFileDialog::Reject, tr("Annulla"));
    // The dialog's own labels, which Qt leaves in English without its translations.
    m_dialog->setLabelText(QFileDialog::LookIn, tr("Cerca in:"));
    m_dialog->setLabelText(QFileDialog::FileName, m_chooseFolder ? tr("Cartella:") : tr("Nome del file:"));
    m_dialog->setLabelText(QFileDialog::FileType, tr("Tipo di file:"));
    connect(m_dialog, &QFileDialog::finished, this, [this](int result) {
        // Read before the pointer is cleared in the next step.
        const QStringList chosen = m_dialog ? m_dialog->selectedFiles() : QStringList();
        // Cleared before the signals go out, so a handler may call open() again and get a new
        // dialog.
        m_dialog = nullptr; // it deletes itself on close
        // Closing the dialog without a choice also ends in rejected(), so a caller gets one of the
        // two signals either way.
        if (result == QDialog::Accepted && !chosen.isEmpty())
            Q_EMIT accepted(QUrl::fromLocalFile(chosen.constFirst()));
        else
            Q_EMIT rejected();
    });
    m_dialog->open();
}
