/*
 * Turns the state of the current window view, its recorder and its sync engine into values the QML
 * toolbar can bind to, and passes toolbar clicks back to that view. setView subscribes to the view
 * and its routing, then watchRecorder and watchSync attach to the objects the view holds at that
 * moment and run again when the view reports a replacement. Navigation and recorder values are
 * computed when read, with stateChanged telling QML to read them again. The sync status and
 * message are copied into members instead, and syncChanged announces them.
 */
#include "ui/window/WindowToolbarModel.h"

#include "Core/recorder/RecorderModel.h"
#include "Core/sync/SyncEngine.h"
#include "ui/window/ContentViewModel.h"

WindowToolbarModel::WindowToolbarModel(QObject *parent)
    : QObject(parent)
{
}

void WindowToolbarModel::setView(ContentViewModel *view)
{
    if (m_view == view)
        return;
    // The connections come from two senders, the view and its routing, so both are cut, and this
    // has to happen while m_view still points to the old view. Otherwise the old routing would go
    // on raising stateChanged here.
    if (m_view) {
        disconnect(m_view, nullptr, this, nullptr);
        disconnect(m_view->routing(), nullptr, this, nullptr);
    }
    m_view = view;
    if (m_view) {
        connect(m_view->routing(), &ContentRouting::navHistoryChanged, this, &WindowToolbarModel::stateChanged);
        connect(m_view->routing(), &ContentRouting::selChanged, this, &WindowToolbarModel::stateChanged);
        connect(m_view, &ContentViewModel::recorderChanged, this, &WindowToolbarModel::watchRecorder);
        connect(m_view, &ContentViewModel::syncEngineChanged, this, &WindowToolbarModel::watchSync);
    }
    // The signals connected above report later changes only, so the recorder and engine already in
    // place are picked up by hand. With a null view these calls detach from the old ones.
    watchRecorder();
    watchSync();
    Q_EMIT viewChanged();
}

void WindowToolbarModel::watchSync()
{
    // Detaches before m_sync is overwritten; afterwards the old engine could no longer be reached,
    // and its statusChanged would still run followSync.
    if (m_sync)
        disconnect(m_sync, nullptr, this, nullptr);
    m_sync = m_view ? m_view->syncEngine() : nullptr;
    if (m_sync)
        connect(m_sync, &SyncEngine::statusChanged, this, &WindowToolbarModel::followSync);
    // Copies the engine's present status at once, since statusChanged speaks only at its next
    // change.
    followSync();
}

void WindowToolbarModel::followSync()
{
    if (!m_sync)
        return;
    switch (m_sync->status()) {
    case SyncEngine::Status::off:
        setSyncStatus(SyncStatus::off);
        break;
    case SyncEngine::Status::idle:
        setSyncStatus(SyncStatus::idle);
        break;
    case SyncEngine::Status::syncing:
        setSyncStatus(SyncStatus::syncing);
        break;
    case SyncEngine::Status::failed:
        setSyncStatus(SyncStatus::failed);
        break;
    }
    // Set after the status, so going from idle with an empty message to failed with "timeout"
    // emits syncChanged twice, and the second emission makes QML read syncHelp again with the new
    // text.
    setSyncMessage(m_sync->failureMessage());
}

void WindowToolbarModel::watchRecorder()
{
    if (m_recorder)
        disconnect(m_recorder, nullptr, this, nullptr);
    m_recorder = m_view ? m_view->recorder() : nullptr;
    if (m_recorder) {
        // One loop can connect these five because the signals share a signature, which gives the
        // braced list a single element type. A signal with other parameters needs its own connect.
        for (auto signal : {&RecorderModel::isRecordingChanged,
                 &RecorderModel::isLiveSessionChanged,
                 &RecorderModel::isTranscribingChanged,
                 &RecorderModel::isGeneratingNotesChanged,
                 &RecorderModel::apiKeyConfiguredChanged})
            connect(m_recorder, signal, this, &WindowToolbarModel::stateChanged);
    }
    // Emitted even without a recorder, because importEnabled and providerUsable also depend on
    // whether there is one. After setView it refreshes backEnabled and homeEnabled too.
    Q_EMIT stateChanged();
}

bool WindowToolbarModel::backEnabled() const
{
    return m_view && m_view->routing()->canGoBack();
}

bool WindowToolbarModel::homeEnabled() const
{
    return m_view && !m_view->routing()->isSelected(Selection::Kind::home);
}

void WindowToolbarModel::setSyncStatus(SyncStatus status)
{
    // An unchanged value emits nothing, so repeated reports of one status don't make the QML
    // bindings run again.
    if (m_syncStatus == status)
        return;
    m_syncStatus = status;
    Q_EMIT syncChanged();
}

void WindowToolbarModel::setSyncMessage(const QString &message)
{
    if (m_syncMessage == message)
        return;
    m_syncMessage = message;
    Q_EMIT syncChanged();
}

bool WindowToolbarModel::syncIndicatorShown() const
{
    // Matches syncSymbol, which has a symbol for these two states and an empty string for off and
    // idle.
    return m_syncStatus == SyncStatus::syncing || m_syncStatus == SyncStatus::failed;
}

QString WindowToolbarModel::syncSymbol() const
{
    switch (m_syncStatus) {
    case SyncStatus::syncing:
        return QStringLiteral("arrow.triangle.2.circlepath.icloud");
    case SyncStatus::failed:
        return QStringLiteral("xmark.icloud");
    case SyncStatus::off:
    case SyncStatus::idle:
        break;
    }
    return {};
}

QString WindowToolbarModel::syncHelp() const
{
    switch (m_syncStatus) {
    case SyncStatus::off:
        return tr("Aggiorna le note");
    case SyncStatus::idle:
        return tr("Aggiorna le note e invia le modifiche");
    case SyncStatus::syncing:
        return tr("Sincronizzazione in corso…");
    case SyncStatus::failed:
        // Only the prefix goes through tr; the engine's message is appended as it came.
        return tr("Sincronizzazione non riuscita: ") + m_syncMessage;
    }
    return {};
}

bool WindowToolbarModel::importEnabled() const
{
    // No recorder means no capture to wait for, so import counts as enabled. providerUsable takes
    // the opposite default and is false without one.
    if (!m_recorder)
        return true;
    // A note being written holds up no import.
    return !m_recorder->captureBusy();
}

QString WindowToolbarModel::importHelp()
{
    return tr("Importa un audio o un video e trascrivilo: da un file (MP3, M4A, WAV, MP4, MOV…) o da un link diretto");
}

bool WindowToolbarModel::providerUsable() const
{
    return m_recorder && m_recorder->apiKeyConfigured();
}

QString WindowToolbarModel::settingsSymbol() const
{
    return providerUsable() ? QStringLiteral("gearshape.fill") : QStringLiteral("gearshape");
}

QString WindowToolbarModel::settingsHelp() const
{
    return providerUsable() ? tr("Impostazioni")
                            : tr("Impostazioni: aggiungi una chiave API per avere il riassunto delle riunioni");
}

void WindowToolbarModel::back()
{
    if (m_view)
        m_view->routing()->goBack();
}

void WindowToolbarModel::home()
{
    if (m_view)
        m_view->routing()->goHome();
}

void WindowToolbarModel::openSyncSettings()
{
    if (m_view)
        m_view->sheets()->setSettingsSheet(QStringLiteral("sync"));
}

void WindowToolbarModel::refresh()
{
    if (m_view)
        m_view->commands()->refresh();
}

void WindowToolbarModel::importFromFile()
{
    // The condition is checked again here because QML can invoke this whatever the button's state.
    // The view is tested separately, as importEnabled is true when there is neither view nor
    // recorder.
    if (m_view && importEnabled())
        m_view->sheets()->setShowAudioImporter(true);
}

void WindowToolbarModel::importFromLink()
{
    if (m_view && importEnabled())
        m_view->sheets()->setShowLinkImport(true);
}

void WindowToolbarModel::openSettings()
{
    // Opens the same sheet as openSyncSettings; only the string passed differs.
    if (m_view)
        m_view->sheets()->setSettingsSheet(QStringLiteral("profilo"));
}
