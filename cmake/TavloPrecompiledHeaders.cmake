# Precompiled headers: the standard library, Qt and GoogleTest headers that most units include
# make up nine tenths of what the compiler reads for a unit; each target parses them once.
# Only system headers go in, so the precompiled header is the same in every checkout and the
# compiler cache shares it (the launcher sets the sloppiness that this needs). A unit still
# includes what it uses; -DTAVLO_PRECOMPILED_HEADERS=OFF builds without them.

option(TAVLO_PRECOMPILED_HEADERS "Precompile the common system headers of each target" ON)

set(tavlo_pch_std
    <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <exception> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex>
    <optional> <set> <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map>
    <utility> <vector>)
set(tavlo_pch_qt_core
    <QCoreApplication> <QDateTime> <QElapsedTimer> <QLocale> <QObject> <QPointer> <QProcess>
    <QString> <QStringList> <QTimer>)
set(tavlo_pch_qt_widgets
    <QAction> <QApplication> <QCheckBox> <QCloseEvent> <QComboBox> <QDialog> <QGridLayout>
    <QGroupBox> <QHBoxLayout> <QLabel> <QLineEdit> <QListWidget> <QMenu> <QMessageBox> <QPainter>
    <QPixmap> <QPushButton> <QRadioButton> <QStatusBar> <QTabWidget> <QToolBar> <QTreeWidget>
    <QVBoxLayout> <QWidget>)
set(tavlo_pch_gtest <gtest/gtest.h> <gmock/gmock.h>)
set(tavlo_pch_qt_test <QSignalSpy> <QTest>)

# tavlo_precompile_headers(<target> [UNOPTIMISED] <sets...>)
# Precompiles the headers of the named sets for the target: STD, QT_CORE, QT_WIDGETS, GTEST,
# QT_TEST. A target gets only sets whose libraries it links. UNOPTIMISED says that the target
# compiles without optimisation whatever the build type (the tests).
# GCC 12 optimising code that includes the standard headers ahead of its own (as a precompiled
# header does) reports false array-bounds faults inside std::string: with GCC, only unoptimised
# code gets precompiled headers.
function(tavlo_precompile_headers target)
  cmake_parse_arguments(ARG "UNOPTIMISED" "" "" ${ARGN})
  if(NOT TAVLO_PRECOMPILED_HEADERS)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT ARG_UNOPTIMISED
     AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  set(headers)
  foreach(set_name ${ARG_UNPARSED_ARGUMENTS})
    string(TOLOWER ${set_name} set_name)
    list(APPEND headers ${tavlo_pch_${set_name}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# tavlo_add_test_header_makers()
# The precompiled headers of the test programs, made once for all of them: tavlo_test_headers for
# the tests without windows, tavlo_gui_test_headers for those with. Each is made by a target
# that compiles exactly as the tests do (their flags, and the definitions that the libraries they
# link bring), which a shared precompiled header needs. Called before the folders that add tests.
function(tavlo_add_test_header_makers)
  set(unit ${PROJECT_SOURCE_DIR}/cmake/shared_test_headers.cpp)
  add_library(tavlo_test_headers OBJECT ${unit})
  target_compile_options(tavlo_test_headers PRIVATE -O0 -g1)
  target_link_libraries(tavlo_test_headers PRIVATE Qt6::Core GTest::gtest GTest::gmock)
  tavlo_precompile_headers(tavlo_test_headers UNOPTIMISED STD QT_CORE GTEST)

  add_library(tavlo_gui_test_headers OBJECT ${unit})
  target_compile_options(tavlo_gui_test_headers PRIVATE -O0 -g1)
  target_link_libraries(tavlo_gui_test_headers PRIVATE Qt6::Widgets Qt6::Network Qt6::PrintSupport
                                                       Qt6::Multimedia Qt6::Test GTest::gtest
                                                       GTest::gmock)
  tavlo_precompile_headers(tavlo_gui_test_headers UNOPTIMISED STD QT_CORE QT_WIDGETS GTEST QT_TEST)
endfunction()

# tavlo_reuse_precompiled_headers(<target> <maker>)
# The target uses the precompiled headers that the target <maker> made; both must compile with
# the same flags.
function(tavlo_reuse_precompiled_headers target maker)
  if(TAVLO_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${maker})
  endif()
endfunction()
