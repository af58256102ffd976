// A daisy chain of motors behind a pseudo-terminal, the test peer of the engine's serial link.
// The port's bytes reach motor 1; each motor passes every byte on to the next while its echo is
// on, before it acts on a completed frame; the last motor's bytes return to the port. A motor's
// reply starts at that motor and passes the motors after it. Bytes sent at a rate other than the
// receiver's are garbage and are lost. The emulator records every byte it receives, with the
// port's rate at arrival, and has knobs for faults.
//
// Motors act on the chain commands (ECHO, ECHO_OFF, SLEEP, WAKE, END, SADDRn, BAUDn, OCHN(...)),
// keep a program memory (LOAD takes bytes until FF FF 20; RCKS reports, UPLOAD sends the program
// and FF, RUN runs its PRINT lines), and keep registers: "x=value" or "x=y" assignments, "Rx"
// reports; a status bit's name on the right of an assignment ("a=Bo") stores 1 or 0. The motor
// model answers "RW" with a status word and "RBx" with its bit x, reads inputs ("RIn") and keeps
// outputs ("On=s", "ROn"); "OFF" sets Bo (motors start with it clear, the servo on), "G" clears
// it, "ZS" and "Z" + letter clear bits; "RI" reports the latched index position, "O=v" makes the
// position read v (switches and index marks stay where they are on the axis). Tamble end
// positions ("RPr", "RPl") and tables ("al[i]=v", "Ral[i]", ...) are registers like any other. In
// position mode "G" moves from the position towards P at the speed V and acceleration A over motor
// time (emulated_motion.h), "RP" reports the moving position, "X" decelerates to a stop and "S"
// stops at once; limit switches stop moves that run into them; knobs make a motor ignore "G", for
// good or until "ZS" clears its echo problem ("RBf" 1). In host mode (MD) a motor keeps a
// trajectory buffer (emulated_trajectory.h): binary position (0xFA) and clock (0xFB) frames right
// after an address byte, whose 4 bytes are data whatever they look like; "Q" answers the 5-byte
// status; G runs the slots at the sample period of its RSP reply and PID factor. Motion and
// trajectories run on the time scale the test sets. A test's command handler answers first.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testsupport/emulated_motion.h"
#include "testsupport/emulated_trajectory.h"
#include "testsupport/port_link.h"

namespace tavlo::testing {

// One motor of the chain, as tests read and change it.
struct EmulatedMotor {
  int32_t address = 0;
  bool echo = false;
  bool asleep = false;
  int32_t baudRate = 9600;
  // Listens to frames without an address byte: the last address byte it heard was its own or
  // the one for all motors (0x80).
  bool selected = true;
  // Acts on commands but never replies.
  bool mute = false;
  // Neither passes bytes on nor acts: a motor without power.
  bool dead = false;
  // Command lines the motor acted on, in order.
  std::vector<std::string> commands;
  // The command line being received.
  std::string frame;

  // --- Program memory ---
  // Without memory a load stores nothing and RUN does nothing.
  bool hasMemory = true;
  // The program last loaded, without its end bytes.
  std::string program;
  bool loading = false;
  std::string loadBuffer;
  // The reply to RCKS instead of the report "cccccc llllll P" (checksum and length of the
  // program), e.g. "OK" for a motor that does not know RCKS.
  std::optional<std::string> rcksReply;
  // The report ends in "F".
  bool checksumFailed = false;

  // --- Registers ---
  // Variables and registers by name, as the motor would print them: "x=value" keeps a number
  // as written ("T2=20.5"), "x=y" copies y; "Rx" reports x ("0" when unset). P, V and A are the
  // buffered target, speed and acceleration; "y=V", "y=P" and "y=TEMP" copy them and a
  // temperature the test sets as TEMP. AMPS, E, T2, KP..KG, z and TRAVEL live here too.
  std::map<std::string, std::string> variables;
  // The position, which "RP" reports; moves change it over time.
  int32_t position = 0;
  char mode = 'P';
  // Replies to RBt, taken in order before the status word answers.
  std::vector<std::string> rbtReplies;
  // "rate/version": the rate number × 1e-5 ÷ PID factor is the sample period in ms; versions
  // beginning with 416 or 476 count slot clocks themselves.
  std::string rspReply = "24576/416";
  int32_t pidFactor = 1;

  // --- Status, inputs and outputs ---
  // The bits a test sets and the commands latch or clear. "RW" reports them together with Bt
  // while a move runs, Bp and Bm while a switch is pressed.
  int32_t statusBits = 0;
  // Input states by number ("RIn"); 0 when unset.
  std::map<int32_t, int32_t> inputs;
  // Output states by number ("On=s", "ROn").
  std::map<int32_t, int32_t> outputs;

  // --- Motion ---
  EmulatedMotion motion;
  // Switch positions: the right switch is pressed at or above rightLimit, the left one at or
  // below leftLimit. A move into a switch stops there and latches Br or Bl.
  std::optional<int32_t> rightLimit;
  std::optional<int32_t> leftLimit;
  // Index marks of the encoder, one every 4000 counts at this offset (none when unset): the
  // first mark a move crosses while Bi is clear latches Bi and the mark's position, which "RI"
  // reports (clearing Bi).
  std::optional<int32_t> indexOffset;
  int32_t indexPosition = 0;
  // Bt never clears: a motor whose trajectory bit is stuck.
  bool trajectoryStuck = false;
  // Be is raised when a move ends.
  bool positionErrorAtEnd = false;
  // Takes "G" and does not move: a motor that no longer follows motion commands.
  bool ignoresMotion = false;
  // The echo-error state: "RBf" answers 1 and "G" is ignored while it is set; "ZS" clears it.
  bool echoProblem = false;

  // The status word as "RW" reports it.
  int32_t statusWord() const;

  // --- Host mode ---
  EmulatedTrajectory trajectory;
  // A binary frame being received: its kind (0xFA, 0xFB) and data bytes so far.
  uint8_t binaryKind = 0;
  std::string binaryBytes;
  bool afterAddressByte = false;
};

class MotorChainEmulator {
 public:
  struct Options {
    int motors = 1;
    int32_t baudRate = 9600;
    // Motors start with the addresses 1..N and their echo on, as after addressing; otherwise
    // with address 0 and echo off, as after power-up.
    bool addressed = false;
  };
  // Bytes that came from the port while it ran at one rate.
  struct Received {
    int32_t baudRate = 0;
    std::string bytes;
  };
  // Answers a command line for a motor before the built-in commands: a reply (sent followed by
  // CR) or nullopt when the handler does not take the command. Runs on the emulator's thread
  // with the emulator locked: it may change the motor, and must not call the emulator.
  using CommandHandler =
      std::function<std::optional<std::string>(EmulatedMotor& motor, const std::string& command)>;

  explicit MotorChainEmulator(Options options);
  MotorChainEmulator() : MotorChainEmulator(Options{}) {}
  ~MotorChainEmulator();
  MotorChainEmulator(const MotorChainEmulator&) = delete;
  MotorChainEmulator& operator=(const MotorChainEmulator&) = delete;

  // The path to open as the serial port: a name of this chain's own for its pseudo-terminal,
  // gone once the chain is.
  const std::string& portName() const { return port_->name(); }
  // The rate the port side currently runs at.
  int32_t portBaudRate() const;

  int motorCount() const;
  // A copy of the motor at a chain position (1 = next to the port).
  EmulatedMotor motor(int position) const;
  void updateMotor(int position, const std::function<void(EmulatedMotor&)>& change);
  void setCommandHandler(CommandHandler handler);

  // --- Record ---
  std::vector<Received> received() const;
  std::string receivedBytes() const;
  // Bytes the chain sent back to the port (echoes and replies) since the last clearing.
  size_t returnedByteCount() const;
  // Every byte written to the port since the emulator began, sendToPort's included (clearing
  // does not reset it).
  size_t portBytesTotal() const { return portBytesTotal_; }
  void clearReceived();
  // Waits (bounded) until at least this many bytes have been received since the last clearing.
  bool waitForReceived(size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Waits (bounded) until at least this many bytes have been received since the emulator began
  // (clearing does not reset this count) and everything they made the motors send has been
  // written to the port. A link that counts its bytes waits here instead of guessing how long
  // the motors take.
  bool waitForAnswered(size_t total,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // --- Faults and timing ---
  // Bytes that reach the port as if the last motor had sent them (no rate check).
  void sendToPort(std::string_view bytes);
  // The next count bytes on their way to the port are lost.
  void dropReturnedBytes(size_t count);
  // The next byte on its way to the port arrives with its lowest bit flipped.
  void corruptNextReturnedByte();
  // Bytes returning to the port take their wire time at the port's rate (10 bits a character).
  void setLineDelay(bool on);
  // Motor milliseconds per real millisecond for moves and running trajectories (default 1).
  void setTimeScale(double scale);

 private:
  struct Byte {
    uint8_t value;
    bool fromHost;
  };
  void run();
  void process(std::string_view bytes, int32_t portRate, std::string& out);
  void deliver(size_t index, Byte byte, int32_t senderRate, int32_t portRate, std::string& out);
  void receive(size_t index, uint8_t value, int32_t portRate, std::string& out);
  void act(size_t index, const std::string& command, int32_t portRate, std::string& out);
  // The commands a fault knob changes: a reply, or nullopt to go on with the built-in ones.
  std::optional<std::string> faultCommand(EmulatedMotor& motor, const std::string& command);
  // The bytes a motor sends for a command it knows, CR included; nullopt when it sends none.
  std::optional<std::string> builtIn(EmulatedMotor& motor, const std::string& command);
  std::optional<std::string> registerCommand(EmulatedMotor& motor, const std::string& command);
  std::optional<std::string> statusCommand(EmulatedMotor& motor, const std::string& command);
  // Latches the first index mark a move from one position to the current one crossed.
  static void latchIndexMark(EmulatedMotor& motor, int32_t from);
  // Runs the motors' moves up to now, on the time scale.
  void advanceMotion(EmulatedTrajectory::Clock::time_point now) const;
  std::optional<std::string> hostModeCommand(EmulatedMotor& motor, const std::string& command);
  void binaryFrame(EmulatedMotor& motor);
  void writeToPort(const std::string& bytes, int32_t portRate);
  void writeAll(std::string_view bytes);
  int32_t readPortRate() const;

  int master_ = -1;
  int holder_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::optional<PortLink> port_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // Mutable: reading a motor first brings its move up to date.
  mutable std::vector<EmulatedMotor> motors_;
  mutable EmulatedTrajectory::Clock::time_point motionTime_ = EmulatedTrajectory::Clock::now();
  CommandHandler handler_;
  std::vector<Received> received_;
  size_t receivedCount_ = 0;
  size_t returnedCount_ = 0;
  size_t answeredTotal_ = 0;
  size_t dropCount_ = 0;
  bool corruptNext_ = false;
  bool lineDelay_ = false;
  double timeScale_ = 1.0;

  std::mutex writeMutex_;
  std::atomic<size_t> portBytesTotal_ = 0;
  std::thread thread_;
};

}  // namespace tavlo::testing
