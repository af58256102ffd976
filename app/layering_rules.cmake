# The layers of the main program. Every include in app/ points down: program/ (the start and the
# wiring of every window) stands on the window folders devices/, editors/ and teach/, which stand
# side by side on shell/. app_layer_<folder> names what a folder's units may include of app/;
# every folder may also include the project's folders below the main program, app_layer_below.
# Read by layering.cmake (the build's check) and by tests/layering_check.cmake.
set(app_layer_below platform engine basic library ebcio)
set(app_layer_shell app/shell)
set(app_layer_teach app/teach app/shell)
set(app_layer_editors app/editors app/shell)
set(app_layer_devices app/devices app/shell)
set(app_layer_program app/program app/devices app/editors app/teach app/shell)
string(CONCAT app_layer_advice
       "Code that two window folders share goes down to app/shell/. What wires windows of "
       "several folders together goes up to app/program/.")
# Every top folder of the project, so that an include of any other folder is named.
set(app_project_folders platform testsupport basic engine library ebcio app tuner data bench)

# app_layer_definitions(<folder> <project folder> <stamp> <out_var>): the definitions with which
# cmake/CheckLayering.cmake checks the units of app/<folder>/ of that project against its layer
# and touches the stamp when they pass.
function(app_layer_definitions folder project stamp out_var)
  set(allowed ${app_layer_${folder}} ${app_layer_below})
  list(JOIN allowed "," allowed_list)
  list(JOIN app_project_folders "," project_list)
  set(${out_var}
      -DFOLDER=${project}/app/${folder} -DNAME=app/${folder}/ -DOUTSIDE=${allowed_list}
      -DPROJECT_FOLDERS=${project_list} -DSOURCE_DIR=${project} "-DRULE=${app_layer_advice}"
      -DSTAMP=${stamp}
      PARENT_SCOPE)
endfunction()
