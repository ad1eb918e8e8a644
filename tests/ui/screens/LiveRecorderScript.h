#pragma once

// A real recording controller over the capture double, installed as the shared one, whose
// published state is set to one phase of a session for the live pane's pictures.
namespace LiveRecorderScript {

enum class Phase {
    starting,
    recording,
    paused,
    transcribing,
    note,
};

// Resets the controller and publishes that phase.
void show(Phase phase);

} // namespace LiveRecorderScript
