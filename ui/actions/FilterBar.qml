import QtQuick
import Norvane.Theme
import Norvane.Actions

// The filter bar of the open actions: grouping, scope and, while some open action carries a
// state or the state filter is on, the state. Each row sets its value and closes its popover.
Row {
    id: bar

    required property ActionsViewModel viewModel

    spacing: 8

    FilterPill {
        objectName: "groupPill"
        symbol: "rectangle.grid.1x2"
        prefix: qsTr("Raggruppa")
        value: bar.viewModel.groupLabel
        show: bar.viewModel.showGroupMenu
        onShowRequested: (show) => bar.viewModel.showGroupMenu = show

        PickerRow {
            objectName: "groupByDue"
            title: qsTr("Scadenza")
            symbol: "calendar"
            on: !bar.viewModel.byProject
            onClicked: bar.viewModel.pickGrouping(false)
        }
        PickerRow {
            objectName: "groupByProject"
            title: qsTr("Progetto")
            symbol: "folder"
            on: bar.viewModel.byProject
            onClicked: bar.viewModel.pickGrouping(true)
        }
    }

    FilterPill {
        objectName: "scopePill"
        symbol: "line.3.horizontal.decrease.circle"
        prefix: qsTr("Ambito")
        value: bar.viewModel.quickLabel
        active: bar.viewModel.scopeActive
        clearable: true
        show: bar.viewModel.showScopeMenu
        onShowRequested: (show) => bar.viewModel.showScopeMenu = show
        onCleared: bar.viewModel.clearQuick()

        PickerRow {
            objectName: "scopeAll"
            title: qsTr("Tutte")
            symbol: "tray.full"
            on: bar.viewModel.quick === 0
            onClicked: bar.viewModel.pickQuick(0)
        }
        PickerRow {
            objectName: "scopeMine"
            title: bar.viewModel.mineLabel
            symbol: "person"
            on: bar.viewModel.quick === 1
            onClicked: bar.viewModel.pickQuick(1)
        }
        PickerRow {
            objectName: "scopeNoOwner"
            title: qsTr("Senza responsabile")
            symbol: "person.crop.circle.badge.questionmark"
            on: bar.viewModel.quick === 2
            onClicked: bar.viewModel.pickQuick(2)
        }
        PickerRow {
            objectName: "scopeNoDue"
            title: qsTr("Senza scadenza")
            symbol: "calendar.badge.exclamationmark"
            on: bar.viewModel.quick === 3
            onClicked: bar.viewModel.pickQuick(3)
        }
    }

    FilterPill {
        objectName: "statePill"
        visible: bar.viewModel.showStatePill
        symbol: "circle.dashed"
        prefix: qsTr("Stato")
        value: bar.viewModel.stateLabel
        active: bar.viewModel.stateActive
        clearable: true
        show: bar.viewModel.showStateMenu
        onShowRequested: (show) => bar.viewModel.showStateMenu = show
        onCleared: bar.viewModel.clearState()

        PickerRow {
            objectName: "stateAny"
            title: qsTr("Tutte")
            symbol: "circle.dashed"
            on: bar.viewModel.stateFilter === -1
            onClicked: bar.viewModel.pickState(-1)
        }
        PickerRow {
            objectName: "stateWaiting"
            title: qsTr("In attesa")
            symbol: "hourglass"
            on: bar.viewModel.stateFilter === 1
            onClicked: bar.viewModel.pickState(1)
        }
        PickerRow {
            objectName: "stateDelegated"
            title: qsTr("Delegata")
            symbol: "arrowshape.turn.up.right"
            on: bar.viewModel.stateFilter === 2
            onClicked: bar.viewModel.pickState(2)
        }
    }
}
