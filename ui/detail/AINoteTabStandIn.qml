import QtQuick
import Norvane.Detail

// The AI-note tab until its renderer and editor arrive: the draft, edited plainly.
StandInEditor {
    note: 1
}
