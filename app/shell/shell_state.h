// The shell state of the main program: the references and names that Main sets up on the GUI
// thread and that the windows and Application read (the locator, the profile, the slides and the
// log, the folder names, the batch flag, the process marker), and the list of loaded windows in
// order of loading, which the main window's unload walks backwards. It exists once, on the GUI
// thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korrin {
class LinearSlides;
class Log;
}  // namespace korrin

namespace tavlo::shell {

class Profile;
class ServiceLocator;
class Tools;

struct ShellState {
  // The application folder: the program folder that the folder names below are appended to.
  std::string applicationFolder;

  std::shared_ptr<ServiceLocator> serviceLocator;
  std::shared_ptr<Profile> profile;
  std::shared_ptr<korrin::LinearSlides> linearSlides;
  std::shared_ptr<korrin::Log> log;
  // The outside tools launcher, created by Main and released by Application's end.
  std::shared_ptr<Tools> tools;

  std::string dataFolder = "/data";
  std::string defaultDatabase = "data.mdb";
  std::string utilsFolder = "/utils";
  std::string imagesFolder = "/images";
  std::string programsFolder = "/programs";
  std::string docsFolder = "/docs";

  // 0 interactive start, 1 batch start.
  int16_t batchMode = 0;
  int64_t processId = 0;
  // The hidden marker window; closed by unloadProcessWindow.
  QPointer<QWidget> processMarker;

  // How long the main window's unload lets running programs end (events keep flowing).
  std::chrono::milliseconds programShutDownTimeout{10000};
  // How long the main window's progress window holds the GUI thread after each showing (events
  // keep flowing).
  std::chrono::milliseconds progressWait{2000};
  // How long the direct motor test screen's "Move to MIN" and "Move to MAX" wait after sending
  // the move (events keep flowing).
  std::chrono::milliseconds directTestMoveWait{2000};
  // The longest the motor terminal reads the replies to one request. Eight motors answering at
  // 9600 baud with lines of the longest length take about 2 s; a chain that is still sending
  // after this long answers without end.
  std::chrono::milliseconds terminalReplyDeadline{5000};

  // The loaded windows, in order of loading; a window drops out when it is deleted.
  std::vector<QPointer<QWidget>> loadedForms;

  // The application folder followed by a folder name ("/data") or a path below it.
  std::string path(std::string_view folder) const;
};

// The shell state of the GUI thread. Any other thread gets std::logic_error.
ShellState& shellState();
// Drops every reference and restores the names, as at the start of a new program run.
void resetShellState();

// Adds a window to the loaded windows; its object name is its form name.
void addLoadedForm(QWidget* form);
// The loaded windows that still exist, in order of loading.
std::vector<QWidget*> loadedForms();
// Deletes the loaded windows that still exist, in order of loading. A window that went with one
// deleted before it (its Qt child, such as the main window's progress window) is not deleted again.
void deleteLoadedForms();

// Logs through the shell state's log (source All, code "Unknown"), as Main and Application do;
// nothing while the state holds no log.
void shellLog(int16_t level, const std::string& message);
// Logs through the locator's log, as the windows do (each use takes the log afresh); nothing
// while there is no locator or no running library.
void windowLog(int16_t level, const std::string& message);

}  // namespace tavlo::shell
