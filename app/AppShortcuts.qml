import QtQuick
import Norvane.App

// The keys of the menu commands, active while the main window is: menu actions register theirs
// only once their menu has opened.
Item {
    Shortcut {
        sequences: ["Ctrl+N"]
        onActivated: AppCommands.toggleRecording()
    }
    Shortcut {
        sequences: ["Ctrl+F"]
        onActivated: AppCommands.focusSearch()
    }
    Shortcut {
        sequences: ["F1"]
        onActivated: AppCommands.openHelp()
    }
    Shortcut {
        sequences: ["Ctrl+,"]
        onActivated: AppCommands.openSettings()
    }
    Shortcut {
        sequences: ["Ctrl+Q"]
        onActivated: AppCommands.quit()
    }
}
