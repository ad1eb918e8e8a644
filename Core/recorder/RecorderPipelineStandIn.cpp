// Stand-in until the post-recording pipeline lands: the mix is left as it is.

#include "Core/recorder/RecorderModel.h"

QCoro::Task<> RecorderModel::transcribe(QString url)
{
    (void)url;
    co_return;
}

void RecorderModel::writeEventMeta(const QString &folder, const CalEvent &event)
{
    (void)folder;
    (void)event;
}
