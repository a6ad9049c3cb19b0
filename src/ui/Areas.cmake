# The desktop application's areas, lowest first, and the areas each one may
# use (include and link). Nothing may use an area above it, so the areas form
# no cycle. Read by src/ui/CMakeLists.txt (link order) and by the layering
# test (tests/layering/check_ui_areas.cmake: the #include lines of src/ui).
#
#   widgets   the widget kit
#   document  the project document (Qt Core and Gui, the core; no widgets)
#   strip     the face strip and the tool bar
#   points .. share   the screens of the tools, faces, music, projects, sharing
#   editor    the main screen, a view of the document that opens the others
#   docks     the main window's menus, tool bar and docks (face list model, face, project, history)
#   shell     start-up, the home screen, the application's life
set(FYRNEL_UI_AREAS widgets document strip points faces music projects share editor docks shell)
set(FYRNEL_UI_USES_widgets "")
set(FYRNEL_UI_USES_document "")
set(FYRNEL_UI_USES_strip widgets document)
set(FYRNEL_UI_USES_points widgets document strip)
set(FYRNEL_UI_USES_faces widgets document strip points)
set(FYRNEL_UI_USES_music widgets document strip)
set(FYRNEL_UI_USES_projects widgets document strip)
set(FYRNEL_UI_USES_share widgets document strip)
set(FYRNEL_UI_USES_editor widgets document strip points faces music projects share)
set(FYRNEL_UI_USES_docks widgets document strip editor)
set(FYRNEL_UI_USES_shell widgets document strip points faces music projects share editor docks)
