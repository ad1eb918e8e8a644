/*
 * Gives QML the storage root and the recorder's state. The recorder is looked up once, in the
 * constructor, and held weakly: without one, the getters answer with the ready text, not recording
 * and a clock at zero.
 */
#include "app/RootPlaceholderModel.h"

#include "Core/files/Storage.h"
#include "Core/recorder/RecorderModel.h"
#include "app/shell/StatusImages.h"

RootPlaceholderModel::RootPlaceholderModel(QObject *parent)
    : QObject(parent)
    , m_model(RecorderModel::shared())
{
    if (!m_model)
        return;
    // Three recorder signals feed one notify signal, so a change in one makes bindings read all
    // three recorder properties again.
    for (auto signal :
        {&RecorderModel::statusChanged, &RecorderModel::isRecordingChanged, &RecorderModel::elapsedChanged})
        connect(m_model, signal, this, &RootPlaceholderModel::recorderChanged);
}

QString RootPlaceholderModel::storageRoot() const
{
    return Storage::recordingsDirectory();
}

QString RootPlaceholderModel::recorderStatus() const
{
    if (!m_model || m_model->status().isEmpty())
        return RecorderModel::readyText();
    return m_model->status();
}

bool RootPlaceholderModel::isRecording() const
{
    return m_model && m_model->isRecording();
}

QString RootPlaceholderModel::elapsed() const
{
    return m_model ? StatusImages::clock(m_model->elapsed()) : StatusImages::clock(0);
}
