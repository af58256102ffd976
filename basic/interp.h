// The interpreter of one run: executes compiled procedures, keeps the Err object, the open
// files and the random sequence, and carries calls to registered objects through the host's
// hook. It lives on the interpreter thread for the length of one run.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "basic/extension_registry.h"
#include "basic/file_table.h"
#include "basic/host_call.h"
#include "basic/program.h"
#include "basic/run_control.h"
#include "platform/member_table.h"

namespace tavlo::basic {

// Unwinds the interpreter on End.
struct EndSignal {};

struct ErrState {
  int32_t number = 0;
  std::string description;
  std::string source;
  std::string helpFile;
  int32_t helpContext = 0;
  void clear() { *this = ErrState(); }
};

// A run-time error that ended the program, with the line of the statement that failed.
struct RunFailure {
  int line = 0;
  int number = 0;
  std::string description;
  std::string source;
};

struct RunServices {
  HostCallHook hook;                             // null: run host calls directly
  ObjectAdopter adopt;                           // null: objects from host calls as they are
  std::function<void(std::string_view)> output;  // Debug.Print text, line by line
  const ExtensionRegistry* registry = nullptr;
  RunControl* control = nullptr;
  std::string workingFolder;                  // relative file names start here
  std::string programName;                    // Err.Source of the program's own errors
  size_t maxStringBytes = size_t{256} << 20;  // longer texts: out of string space (14)
};

// A member resolved on one class, kept by the call site that uses it.
struct MemberCache {
  const ClassInfo* cls = nullptr;
  const MemberInfo* member = nullptr;
  MemberKind kind = MemberKind::Method;
  std::weak_ptr<Dispatch> witness;  // the class table's owner is known to be alive
};

// A variable that a ByRef parameter of a late-bound member writes back to.
struct WriteBack {
  Value* slot = nullptr;
  const DeclaredType* type = nullptr;
};

class Interp {
 public:
  Interp(Program& program, RunServices services);
  ~Interp();

  // Initialises module variables and runs the entry procedure. Returns the failure that ended
  // the run, if any; throws StopSignal when stopped.
  std::optional<RunFailure> run();

  // Runs the statements of a frame until the procedure is left. Always inlined into the two
  // ways of calling a procedure: as a call of its own (its set-up, the registers saved and
  // restored once more) it took about a quarter of the time of a call of a small function.
  [[gnu::always_inline]] inline void execute(Frame& f);

  // Carries work on registered objects to the host. Errors come back as AutomationError; a
  // stop requested meanwhile ends the program whatever the host threw.
  void hostCall(HostCallKind kind, Dispatch* target, std::string_view member,
                const std::function<void()>& work);
  // Calls a member by name with values; ByRef arguments given as storage are written back.
  Value invokeMember(const std::shared_ptr<Dispatch>& object, std::string_view name,
                     MemberKind kind, std::span<Value> positional,
                     std::span<const WriteBack> writeBack, std::span<const std::string> names,
                     std::span<Value> namedValues, MemberCache* cache);
  std::shared_ptr<Dispatch> createObject(const std::string& typeName);
  // A value that a host call handed back, its objects adopted by the host (RunServices::adopt).
  Value fromHost(const Variant& v) const;
  void adoptObjects(Value& v) const;

  // Between statements: honours stop and pause.
  void checkRequests() {
    if (services_.control && services_.control->pending()) services_.control->service();
  }
  RunControl* control() const { return services_.control; }
  // A Stop statement: pauses here until the host resumes or stops the program.
  void stopStatement(int line) {
    if (!services_.control) return;
    services_.control->pauseAtStop(line);
    checkRequests();
  }
  const ExtensionRegistry* registry() const { return services_.registry; }
  Program& program() { return program_; }
  FileTable& files() { return files_; }
  const std::string& programName() const { return services_.programName; }

  // Debug.Print output with its print column.
  void debugWrite(std::string_view text);
  void debugNewline();
  int debugColumn() const { return debugColumn_; }

  // Rnd's state: the 24-bit sequence Basic uses.
  float rnd(std::optional<double> argument);
  void randomize(std::optional<double> seed);

  ErrState err;
  int depth = 0;

 private:
  int handleError(Frame& f, const AutomationError& e);

  Program& program_;
  RunServices services_;
  FileTable files_;
  std::string debugLine_;
  int debugColumn_ = 0;
  uint32_t rndState_ = 0x50000;
  float lastRnd_ = 0;
  // Where the error now unwinding first happened.
  int errorLine_ = 0;
  bool errorLineSet_ = false;
  // The stop and pause flags, read before every statement.
  std::atomic<uint32_t> noRequests_{0};
  const std::atomic<uint32_t>* requests_;
};

inline void Interp::execute(Frame& f) {
  // Running past the last statement, or to kLeave, leaves the procedure.
  const StmtPtr* code = f.proc->code.data();
  const size_t size = f.proc->code.size();
  const std::atomic<uint32_t>* requests = requests_;
  size_t pc = 0;
  while (pc < size) {
    try {
      do {
        if (requests->load(std::memory_order_relaxed)) [[unlikely]]
          checkRequests();
        pc = static_cast<size_t>(static_cast<unsigned>(code[pc]->exec(f)));
      } while (pc < size);
    } catch (const AutomationError& e) {
      // pc still names the statement that failed.
      f.pc = static_cast<int>(pc);
      pc = static_cast<size_t>(static_cast<unsigned>(handleError(f, e)));
    } catch (const std::bad_alloc&) {
      f.pc = static_cast<int>(pc);
      pc = static_cast<size_t>(
          static_cast<unsigned>(handleError(f, AutomationError(ErrorNumber::OutOfMemory))));
    }
  }
  if (f.errorsTrapped) err.clear();
}

}  // namespace tavlo::basic
