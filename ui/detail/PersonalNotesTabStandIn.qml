import QtQuick
import Norvane.Detail

// The personal-notes tab until its editor and reading view arrive: the draft, edited plainly.
StandInEditor {
    note: 0
}
