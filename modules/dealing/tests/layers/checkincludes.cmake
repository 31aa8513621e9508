# The dealing module's floors, bottom up: protocol, connection, model, texts,
# widgets, session, then deal, wizard, account, reports and gamemode, and the
# window at the top. A dialog is read without opening the window, and a change
# in the window rebuilds no dialog, only while these hold:
#  - no file below window/ includes a header of window/;
#  - widgets/ includes no header of the floors above it;
#  - session/ includes no widget header, directly or through the headers it
#    includes (a Qt widget class, or a header of widgets/ or window/);
#  - no file of deal/ includes the module object's header.
# Every breach is listed; the test fails when there is one.
cmake_minimum_required(VERSION 3.16)

if(NOT DEALING_DIR OR NOT REPO_DIR)
  message(FATAL_ERROR "run with -DDEALING_DIR=<modules/dealing> -DREPO_DIR=<repository root>")
endif()

set(below_window protocol connection model texts widgets session deal wizard account reports gamemode)
set(above_widgets session deal wizard account reports gamemode window)
set(widget_classes
    "QWidget|QDialog|QMainWindow|QLabel|QPushButton|QAbstractButton|QToolButton|QTextBrowser|QTextEdit|QLineEdit|QComboBox|QTreeWidget|QTreeWidgetItem|QListWidget|QTableWidget|QMenu|QFrame|QSplitter|QMessageBox|QApplication|QScrollArea|QStackedWidget|QtWidgets")

set(breaches "")

# The quoted includes of one file, as written.
function(quoted_includes file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(result "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    list(APPEND result "${name}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(sources_of folder out)
  file(GLOB result "${DEALING_DIR}/${folder}/*.h" "${DEALING_DIR}/${folder}/*.cpp")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Below the window.
foreach(folder IN LISTS below_window)
  sources_of(${folder} files)
  foreach(file IN LISTS files)
    quoted_includes("${file}" includes)
    foreach(name IN LISTS includes)
      if(name MATCHES "^modules/dealing/window/")
        file(RELATIVE_PATH rel "${DEALING_DIR}" "${file}")
        list(APPEND breaches "${rel} includes ${name} (the window)")
      endif()
    endforeach()
  endforeach()
endforeach()

# The shared widgets stay below the dialogs, the forms and the window.
sources_of(widgets files)
foreach(file IN LISTS files)
  quoted_includes("${file}" includes)
  foreach(name IN LISTS includes)
    foreach(upper IN LISTS above_widgets)
      if(name MATCHES "^modules/dealing/${upper}/")
        file(RELATIVE_PATH rel "${DEALING_DIR}" "${file}")
        list(APPEND breaches "${rel} includes ${name} (a floor above the widgets)")
      endif()
    endforeach()
  endforeach()
endforeach()

# The session knows no widget, through any header of the repository it reads.
sources_of(session files)
foreach(file IN LISTS files)
  set(pending "${file}")
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    list(APPEND seen "${current}")
    file(STRINGS "${current}" angled REGEX "^[ \t]*#[ \t]*include[ \t]*<(${widget_classes})>")
    if(angled OR current MATCHES "/modules/dealing/(widgets|window)/")
      file(RELATIVE_PATH rel "${DEALING_DIR}" "${file}")
      file(RELATIVE_PATH via "${REPO_DIR}" "${current}")
      list(APPEND breaches "${rel} reaches a widget header through ${via}")
      break()
    endif()
    quoted_includes("${current}" includes)
    foreach(name IN LISTS includes)
      set(path "${REPO_DIR}/${name}")
      if(EXISTS "${path}" AND NOT path IN_LIST seen AND NOT path IN_LIST pending)
        list(APPEND pending "${path}")
      endif()
    endforeach()
  endwhile()
endforeach()

# The deal dialogs use the module's services, not the module object.
sources_of(deal files)
foreach(file IN LISTS files)
  quoted_includes("${file}" includes)
  if("modules/dealing/idsmodule.h" IN_LIST includes)
    file(RELATIVE_PATH rel "${DEALING_DIR}" "${file}")
    list(APPEND breaches "${rel} includes modules/dealing/idsmodule.h")
  endif()
endforeach()

if(breaches)
  list(JOIN breaches "\n  " text)
  message(FATAL_ERROR "Includes that run up the dealing module's floors:\n  ${text}")
endif()
message(STATUS "The dealing module's includes all run downward.")
