#pragma once

#include "Core/services/NotifierActions.h"

#include <functional>

class RecorderModel;

// What a notice's buttons do: the controller, the open-note router with the main window brought
// forward, the clipboard.
class NotifierActionsApp final : public NotifierActions
{
public:
    // `model` may come later (the notifier is made first); `openWindow` brings the window forward.
    explicit NotifierActionsApp(std::function<void()> openWindow)
        : m_openWindow(std::move(openWindow))
    {
    }
    void setRecorder(RecorderModel *model) { m_model = model; }

    void endRecording() override;
    void autoBegin() override;
    void startRecording(const Meeting &meeting) override;
    void openMeeting(const QString &meetingID) override;
    void copyToClipboard(const QString &text) override;

private:
    RecorderModel *m_model = nullptr;
    std::function<void()> m_openWindow;
};
