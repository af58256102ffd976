// The statement loop, error handling and host calls of one run.
#include "basic/interp.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "basic/boundary.h"
#include "basic/expr_nodes.h"
#include "basic/program_objects.h"
#include "basic/text_encoding.h"

namespace tavlo::basic {

// Carries one run from the first module variable to the last line of debug output. run() calls the
// entry procedure; a statement that fails lands in handleError, which either names the statement
// to go on with or throws on to the calling procedure's loop, until an untrapped error reaches
// run() and becomes a RunFailure. Member calls and object creation go through hostCall, which
// reduces what the host throws to a few known exceptions, and objects that come back are adopted
// before the program sees them.
Interp::Interp(Program& program, RunServices services)
    : program_(program),
      services_(std::move(services)),
      files_(services_.workingFolder),
      requests_(services_.control ? &services_.control->flags() : &noRequests_) {}

Interp::~Interp() = default;

std::optional<RunFailure> Interp::run() {
  std::optional<RunFailure> failure;
  setStringLimit(services_.maxStringBytes);
  try {
    // Done at the start of the run, so nothing that an earlier run left in the same storage shows
    // through.
    for (const auto& [storage, type] : program_.globalInit)
      *storage = defaultValue(*type);
    Frame top{this, nullptr, nullptr, nullptr};
    // Sub Main takes no arguments: every (optional) parameter has its default.
    std::vector<ArgPlan> omitted(program_.entry->params.size());
    for (ArgPlan& plan : omitted)
      plan.mode = ArgPlan::Mode::Omitted;
    // End unwinds to the empty handler below and counts as a normal finish: failure stays empty.
    invokeProcedure<Value>(*program_.entry, top, omitted);
  } catch (const EndSignal&) {
  } catch (const AutomationError& e) {
    // handleError recorded the line in the innermost procedure; an error raised before any
    // statement ran leaves it 0.
    failure = RunFailure{errorLine_, e.number(), e.description(),
                         e.source().empty() ? services_.programName : e.source()};
  }
  // A last Debug.Print that kept its line open is still pending here, after End or an error too.
  if (!debugLine_.empty()) debugNewline();
  files_.closeAll();
  return failure;
}

// Returns the index of the statement to run next, or throws. The throw leaves this procedure and
// surfaces in the calling statement, whose own loop comes here again with its own frame.
int Interp::handleError(Frame& f, const AutomationError& e) {
  if (!errorLineSet_) {
    errorLine_ = f.proc->code[static_cast<size_t>(f.pc)]->line;
    errorLineSet_ = true;
  }
  err.number = e.number();
  err.description = e.description();
  err.source = e.source().empty() ? services_.programName : e.source();
  err.helpFile = e.helpFile();
  err.helpContext = e.helpContext();
  // An error inside an active handler is not trapped by the same procedure again; it goes to the
  // caller, as does one with no handler (handlerPc below 0).
  if (f.inHandler || (!f.resumeNext && f.handlerPc < 0)) {
    throw e;
  }
  // The error is trapped here, so the next one must record a line of its own.
  errorLineSet_ = false;
  // After an error from a called procedure this goes on behind the call, not inside the procedure
  // that failed.
  if (f.resumeNext) return f.proc->code[static_cast<size_t>(f.pc)]->next;
  f.inHandler = true;
  // A failure inside the handler overwrites f.pc, so the statement that brought us here is kept
  // apart.
  f.errorPc = f.pc;
  return f.handlerPc;
}

void Interp::hostCall(HostCallKind kind, Dispatch* target, std::string_view member,
                      const std::function<void()>& work) {
  auto stopped = [this] { return services_.control && services_.control->stopRequested(); };
  // The program's own objects live on this thread: no trip to the host.
  const bool toHost = services_.hook && !(target && isProgramObject(target));
  try {
    if (toHost) {
      // HostCall only refers to work and member, which is enough because the hook returns after
      // the call has finished.
      services_.hook(HostCall(kind, target, member, work));
    } else {
      work();
    }
  } catch (const StopSignal&) {
    // These two signals must pass before the general handlers, or catch (...) would turn them into
    // an error that On Error can trap.
    throw;
  } catch (const EndSignal&) {
    throw;
  } catch (const AutomationError&) {
    if (stopped()) throw StopSignal{};
    throw;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, to keep the out of memory number.
    throw AutomationError(ErrorNumber::OutOfMemory);
  } catch (const std::exception& e) {
    if (stopped()) throw StopSignal{};
    throw AutomationError(ErrorNumber::AutomationErrorGeneric, e.what());
  } catch (...) {
    if (stopped()) throw StopSignal{};
    throw AutomationError(ErrorNumber::AutomationErrorGeneric);
  }
}

namespace {

// The exact kind wins. Otherwise a method stands in for a property read and the reverse, and Set
// and Let stand in for each other; null when neither exists.
const MemberInfo* findMember(const ClassInfo& cls, std::string_view name, MemberKind kind) {
  const MemberInfo* m = cls.find(name, kind);
  if (!m && kind == MemberKind::Method) m = cls.find(name, MemberKind::Get);
  if (!m && kind == MemberKind::Get) m = cls.find(name, MemberKind::Method);
  if (!m && kind == MemberKind::Set) m = cls.find(name, MemberKind::Let);
  if (!m && kind == MemberKind::Let) m = cls.find(name, MemberKind::Set);
  return m;
}

}  // namespace

Value Interp::invokeMember(const std::shared_ptr<Dispatch>& object, std::string_view name,
                           MemberKind kind, std::span<Value> positional,
                           std::span<const WriteBack> writeBack, std::span<const std::string> names,
                           std::span<Value> namedValues, MemberCache* cache) {
  Dispatch& target = *object;
  const ClassInfo& cls = target.classInfo();
  const MemberInfo* member = nullptr;
  // The name is not compared, so a cache must serve one member name only. The witness matters
  // because the address of a freed class table could be used again by another.
  if (cache && cache->cls == &cls && cache->kind == kind && !cache->witness.expired()) {
    member = cache->member;
  } else {
    member = findMember(cls, name, kind);
    if (!member) raiseError(ErrorNumber::ObjectDoesntSupportMember);
    if (cache) *cache = MemberCache{&cls, member, kind, object};
  }
  std::vector<Variant> args;
  args.reserve(positional.size());
  for (const Value& v : positional)
    args.push_back(toVariant(v));
  std::vector<NamedArgument> named;
  named.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i)
    named.push_back(NamedArgument{names[i], toVariant(namedValues[i])});
  Variant result;
  const std::function<void()> work = [&] {
    result = tavlo::invokeMember(*member, target, args, named);
  };
  hostCall(HostCallKind::Invoke, &target, member->name, work);
  // Reached only when the call succeeded, so a call that throws changes no variable. Named
  // arguments are not written back.
  for (size_t i = 0; i < writeBack.size() && i < member->params.size(); ++i) {
    if (writeBack[i].slot && member->params[i].byRef) {
      storeTyped(*writeBack[i].slot, fromHost(args[i]), *writeBack[i].type);
    }
  }
  return fromHost(result);
}

Value Interp::fromHost(const Variant& v) const {
  Value value = fromVariant(v);
  if (services_.adopt) adoptObjects(value);
  return value;
}

void Interp::adoptObjects(Value& v) const {
  if (!services_.adopt) return;
  if (v.kind() == Kind::Object) {
    if (!v.isNothing() && !isProgramObject(v.objectRef().get()))
      v = Value::object(services_.adopt(v.objectRef()));
  } else if (v.kind() == Kind::Array) {
    // Items are replaced in place, nested arrays included.
    for (Value& item : v.rawArray()->items)
      adoptObjects(item);
  }
}

std::shared_ptr<Dispatch> Interp::createObject(const std::string& typeName) {
  // The program's own types come first and hide a registered type of the same name.
  if (auto object = createProgramObject(typeName)) return object;
  const ClassInfo* cls = services_.registry ? services_.registry->findType(typeName) : nullptr;
  if (!cls || !cls->creatable()) raiseError(ErrorNumber::CantCreateObject);
  std::shared_ptr<Dispatch> object;
  const std::function<void()> work = [&] { object = cls->create(); };
  hostCall(HostCallKind::Create, nullptr, typeName, work);
  if (services_.adopt && object) object = services_.adopt(std::move(object));
  return object;
}

void Interp::debugWrite(std::string_view text) {
  // Checked before appending, so a line that grows too long leaves text and column as they were.
  checkStringSize(debugLine_.size() + text.size());
  debugLine_.append(text);
  debugColumn_ += static_cast<int>(codePointCount(text));
}

void Interp::debugNewline() {
  if (services_.output) services_.output(debugLine_);
  debugLine_.clear();
  debugColumn_ = 0;
}

// Zero repeats the last number, a negative argument restarts the sequence from its own bits, and
// anything else takes the next step. The starting state 0x50000 steps to 0xB49EC3, which gives
// about 0.70555.
float Interp::rnd(std::optional<double> argument) {
  if (argument && *argument == 0) return lastRnd_;
  if (argument && *argument < 0) {
    const float f = static_cast<float>(*argument);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    // Folds the top byte in, as the mask would drop it: -1 has the bits 0xBF800000 and gives
    // 0x8000BF.
    rndState_ = (bits + (bits >> 24)) & 0xFFFFFF;
  }
  rndState_ = (rndState_ * 1140671485u + 12820163u) & 0xFFFFFF;
  // Dividing by 2^24 keeps the result from 0 up to but not including 1, and a float holds each
  // such value exactly.
  lastRnd_ = static_cast<float>(rndState_) / 16777216.0f;
  return lastRnd_;
}

void Interp::randomize(std::optional<double> seed) {
  double value = 0;
  if (seed) {
    value = *seed;
  } else {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Seconds since midnight UTC with their fraction, from 0 to just under 86400.
    value = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(now).count() %
                                86400000000LL) /
            1e6;
  }
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t high = static_cast<uint32_t>(bits >> 32);
  const uint32_t mixed = ((high & 0xFFFF) ^ (high >> 16)) << 8;
  // The low byte of the old state survives, so the same seed can give different sequences. Seed 1
  // has the high word 0x3FF00000 and puts 0x3FF0 into the upper 16 of the 24 bits.
  rndState_ = (rndState_ & 0xFF0000FFu) | (mixed & 0x00FFFF00u);
}

}  // namespace tavlo::basic
