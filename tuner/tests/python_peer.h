// The independent readers and writers of compound files that the history tests compare against:
// python3 (its olefile module and struct) and libgsf's own gsf tool, run as processes with a
// bounded wait.
#pragma once

#include <QProcess>
#include <QStringList>
#include <string>

namespace tuner::testing {

struct PeerResult {
  int exitCode = -1;
  std::string output;
  std::string errors;
};

// Runs a program to its end (at most two minutes, a loaded machine included).
inline PeerResult runPeer(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  PeerResult result;
  if (!process.waitForStarted(30000) || !process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished(5000);
    result.errors = "did not run to its end: " + program.toStdString();
    return result;
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.output = process.readAllStandardOutput().toStdString();
  result.errors = process.readAllStandardError().toStdString();
  return result;
}

// The system's python3, whose olefile module the Debian package installs.
inline PeerResult runPython(const std::string& script, const QStringList& args = {}) {
  return runPeer("/usr/bin/python3", QStringList{"-c", QString::fromStdString(script)} + args);
}

}  // namespace tuner::testing
