#pragma once

#include "tests/ui/screens/ScreenView.h"

#include <QList>
#include <QString>

// The failure states a person meets where they asked: a provider that refuses the key, limits
// the requests, is overloaded, drops the connection or never answers (a loopback provider
// speaking Anthropic's protocol), a transcription whose model file is not a model, a build
// without the AI service, and a desktop without a sound server. Each names the text it shows,
// which the pressing harness checks.
namespace FailureScreens {

// `listed` with the failure views put before the view named `before`.
[[nodiscard]] QList<ScreenView> insertBefore(const QList<ScreenView> &listed, const QString &before);

} // namespace FailureScreens
