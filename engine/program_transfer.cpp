// Program download and upload over the motor link: the memory test (RCKS report or probe
// program), loading with progress notifications and abort, the empty-program clean-up, upload.
#include "engine/program_transfer.h"

#include <new>

#include "engine/compiler/program_scanner.h"
#include "engine/dri_exception.h"
#include "engine/motor_link.h"
#include "platform/file_replacement.h"
#include "platform/whole_file.h"

namespace dri {
namespace {

// The longest program file that is downloaded: far above what a motor's program memory holds,
// and above anything the compiler writes.
constexpr uint64_t kMostProgramFileBytes = CProgramScanner::kMaxSourceBytes;

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Runs a clean-up step whose own failure must not hide the failure being reported.
template <class Step>
void ignoringFailure(Step&& step) {
  try {
    step();
  } catch (const CDRIException&) {
  }
}

}  // namespace

bool isRcksReport(std::string_view reply) {
  if (reply.size() != 15) return false;
  for (size_t i = 0; i < 13; ++i) {
    if (i == 6 ? reply[i] != ' ' : !isHexDigit(reply[i])) return false;
  }
  return reply[13] == ' ' && (reply[14] == 'P' || reply[14] == 'F');
}

std::string CMotorLink::rcksExchange(int32_t motor) {
  // The report may take long to compute; the longer wait holds for this exchange only.
  const int32_t saved = readTimeout_;
  readTimeout_ = rcksTimeout_;
  try {
    std::string reply = sendCommandGetReply("RCKS", motor, false);
    readTimeout_ = saved;
    return reply;
  } catch (...) {
    readTimeout_ = saved;
    throw;
  }
}

bool CMotorLink::notify(DownloadProgress stage, int32_t value) {
  return !notification_ || notification_(stage, value);
}

void CMotorLink::download(int32_t motor, const std::string& fileName) {
  std::string program;
  try {
    tavlo::WholeFileRead read = tavlo::readRegularFile(fileName, kMostProgramFileBytes);
    switch (read.problem) {
      case tavlo::WholeFileProblem::None:
        program = std::move(read.bytes);
        break;
      case tavlo::WholeFileProblem::System:
        throw CDRIException(EngineCode::CannotOpenFile);
      case tavlo::WholeFileProblem::NotARegularFile:
        throw CDRIException(EngineCode::CannotOpenFile,
                            tavlo::refusalText(fileName, read, kMostProgramFileBytes));
      case tavlo::WholeFileProblem::OverLimit:
        throw CDRIException(EngineCode::OutOfMemory,
                            tavlo::refusalText(fileName, read, kMostProgramFileBytes));
    }
  } catch (const std::bad_alloc&) {
    throw CDRIException(EngineCode::OutOfMemory);
  }
  try {
    if (motor != 0) {
      if (!testEeprom(motor)) throw CDRIException(EngineCode::NoEeprom);
    } else {
      for (int32_t i = 1; i <= motorCount_; ++i) {
        if (!testEeprom(i))
          throw CDRIException(EngineCode::NoEeprom,
                              "The motor with address \"" + std::to_string(i) + "\" has no EEPROM",
                              i);
      }
    }
    sendProgram(motor, program);
  } catch (const CDRIException&) {
    program = {};
    ignoringFailure([&] { endLoad(); });
    ignoringFailure([&] { downloadEmptyProgram(motor); });
    throw;
  }
}

bool CMotorLink::testEeprom(int32_t motor) {
  if (isRcksReport(rcksExchange(motor))) return true;
  // No report: load and run a program that answers.
  bool answered = false;
  try {
    beginLoad(motor);
    write(kProbeProgram);
    try {
      answered = sendCommandGetReply("RUN", motor, false) == "a=a";
    } catch (const CDRIException& e) {
      if (e.code() != EngineCode::NoResponse) throw;
    }
  } catch (const CDRIException&) {
    ignoringFailure([&] { endLoad(); });
    throw;
  }
  // The probe left only this motor awake; the chain must listen again before the next motor
  // is tested or the program goes out.
  endLoad();
  return answered;
}

void CMotorLink::beginLoad(int32_t motor) {
  if (rs485_) {
    try {
      sendCommand("ECHO_OFF", 0, false);
      if (motor > 0) sendCommand("ECHO", motor, false);
      echo_ = true;
    } catch (const CDRIException& e) {
      if (e.code() != EngineCode::NoEcho) throw;
      echo_ = true;
    }
  } else {
    setEcho(true);
  }
  if (motor > 0) {
    sendCommand("SLEEP", 0, false);
    sendCommand("WAKE", motor, false);
  }
  sendCommand("END", motor, false);
  sendCommand("LOAD", -1, false);
}

void CMotorLink::sendProgram(int32_t motor, std::string_view program) {
  beginLoad(motor);
  const int32_t size = static_cast<int32_t>(std::min<size_t>(program.size(), INT32_MAX));
  if (!notify(DownloadProgress::Started, size)) {
    writeRaw(kProgramEnd);
    checkEcho(kProgramEnd);
    sleep(std::chrono::milliseconds(50));
    downloadEmptyProgram(motor);
    return;
  }
  int32_t sent = 0;
  while (program.size() > kChunk) {
    const std::string_view chunk = program.substr(0, kChunk);
    writeRaw(chunk);
    checkEcho(chunk);
    program.remove_prefix(kChunk);
    sent += static_cast<int32_t>(kChunk);
    if (!notify(DownloadProgress::Sent, sent)) {
      write(kAbortFiller);
      sleep(std::chrono::milliseconds(50));
      downloadEmptyProgram(motor);
      return;
    }
  }
  write(program);
  write(kProgramEnd);
  notify(DownloadProgress::Finished, 0);
  endLoad();
}

void CMotorLink::endLoad() {
  ignoringFailure([&] { sendCommand("WAKE", 0, false); });
  if (rs485_) ignoringFailure([&] { setEcho(false); });
}

void CMotorLink::downloadEmptyProgram(int32_t motor) {
  try {
    beginLoad(motor);
    write(kEmptyProgram);
  } catch (const CDRIException&) {
    endLoad();
    throw;
  }
  endLoad();
}

void CMotorLink::upload(int32_t motor, const std::string& fileName, bool acceptFailedChecksum) {
  // A file that cannot be written fails before anything is sent; the program is written only
  // once it has come whole, so a failed upload leaves an earlier file as it was.
  if (tavlo::replacementError(fileName)) throw CDRIException(EngineCode::CannotWriteFile);
  const std::string report = rcksExchange(motor);
  if (!isRcksReport(report) || (report.back() == 'F' && !acceptFailedChecksum))
    throw CDRIException(EngineCode::NoEeprom);
  sendCommand("UPLOAD", motor, false);
  setTimeouts(readTimeout_);
  std::string program;
  size_t received = 0;
  for (;;) {
    const std::optional<uint8_t> byte = readByte();
    if (!byte || ++received > kMaxProgramSize) throw CDRIException(EngineCode::NoResponse);
    if (*byte == 0xFF) break;
    if (*byte == '\n')
      program += "\r\n";
    else
      program += static_cast<char>(*byte);
  }
  writeFileReplacing(fileName, program);
}

}  // namespace dri
