# The Qt window program. The window code is a library of its own so that the
# window tests drive the very forms the program shows.
add_library(spotlane_window STATIC
    main/main_form.cpp
    main/main_form_layout.cpp
    main/form_controls.cpp
    main/field_progress.cpp
    main/window_services.cpp
    main/viewer.cpp
    main/waterfall_icon.cpp
    about/about_form.cpp
)
set_target_properties(spotlane_window PROPERTIES AUTOMOC ON)
target_link_libraries(spotlane_window PUBLIC spotlane_core Qt6::Widgets)

add_executable(spotlane main/main.cpp)
target_link_libraries(spotlane PRIVATE spotlane_window)
