/*
 * Carries out the actions of a notice: the recording calls reach the recorder once one is set and
 * do nothing before, while opening a meeting and copying text work without it.
 */
#include "app/shell/NotifierActionsApp.h"

#include "Core/recorder/RecorderModel.h"
#include "app/shell/OpenRouter.h"

#include <QClipboard>
#include <QGuiApplication>

void NotifierActionsApp::endRecording()
{
    if (m_model)
        m_model->endRecording();
}

void NotifierActionsApp::autoBegin()
{
    if (m_model)
        m_model->autoBegin();
}

void NotifierActionsApp::startRecording(const Meeting &meeting)
{
    if (m_model)
        m_model->startRecording(meeting);
}

void NotifierActionsApp::openMeeting(const QString &meetingID)
{
    // Stored first, so the id is already pending when the window callback runs.
    OpenRouter::shared().setPendingMeetingID(meetingID);
    if (m_openWindow)
        m_openWindow();
}

void NotifierActionsApp::copyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
