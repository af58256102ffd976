// The sqlite3 command-line shell as a test peer: runs SQL text on a database file and returns
// what the shell printed, so tests build and check files with a tool of their own.
#pragma once

#include <QProcess>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace tavlo::testing {

// Runs the input (statements and dot-commands) with "sqlite3 -bail <file>"; throws with the
// shell's error output when it fails.
inline std::string sqlite3Cli(const std::string& file, const std::string& input) {
  QProcess shell;
  shell.start("sqlite3", QStringList{"-bail", QString::fromStdString(file)});
  if (!shell.waitForStarted(10000)) throw std::runtime_error("the sqlite3 shell does not start");
  shell.write(input.data(), static_cast<qint64>(input.size()));
  shell.closeWriteChannel();
  if (!shell.waitForFinished(60000)) {
    shell.kill();
    shell.waitForFinished(1000);
    throw std::runtime_error("the sqlite3 shell did not finish");
  }
  const std::string error = shell.readAllStandardError().toStdString();
  if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
    throw std::runtime_error("sqlite3 failed: " + error);
  return shell.readAllStandardOutput().toStdString();
}

}  // namespace tavlo::testing
