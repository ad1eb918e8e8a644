# The models of the notebook, trash, published notes and project pages, until their QML
# module joins them.
add_library(norvane_projectpagemodels STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FolderSummaryViewModel.cpp ${CMAKE_CURRENT_LIST_DIR}/FolderSummaryViewModel.h
    ${CMAKE_CURRENT_LIST_DIR}/SharedListViewModel.cpp ${CMAKE_CURRENT_LIST_DIR}/SharedListViewModel.h
    ${CMAKE_CURRENT_LIST_DIR}/TaccuinoViewModel.cpp ${CMAKE_CURRENT_LIST_DIR}/TaccuinoViewModel.h
    ${CMAKE_CURRENT_LIST_DIR}/TrashViewModel.cpp ${CMAKE_CURRENT_LIST_DIR}/TrashViewModel.h
)
set_target_properties(norvane_projectpagemodels PROPERTIES AUTOMOC ON)
target_link_libraries(norvane_projectpagemodels PUBLIC norvane_theme norvane_store norvane_files norvane_ai norvane_services
    norvane_speech Qt6::Gui Qt6::Qml)
