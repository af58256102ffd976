// Compiler from the syntax tree to typed nodes.
#include "basic/compiler.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "basic/builtins.h"
#include "basic/compile_error.h"
#include "basic/expr_nodes.h"
#include "basic/lexer.h"
#include "basic/program_objects.h"
#include "basic/stmt_nodes.h"
#include "platform/text_case.h"

namespace tavlo::basic {

namespace {

using ast::Pos;

// A name visible in a procedure or the module.
struct Symbol {
  enum class What { Slot, Ref, Global, Constant, Procedure };
  What what = What::Slot;
  int index = -1;
  Value* global = nullptr;
  DeclaredType type;
  Value constant;
  Procedure* procedure = nullptr;
  const ast::Procedure* syntax = nullptr;
  bool enumMember = false;  // a member of an Enum
  bool ambiguous = false;   // a member name of more than one Enum: only qualified use works
};

using SymbolTable = std::unordered_map<std::string, Symbol, NoCaseHash, NoCaseEqual>;

struct Loop {
  enum class Kind { For, Do, While } kind = Kind::For;
  std::vector<int> exits;  // jumps to patch with the loop's end
};

struct Fixup {
  StmtNode* stmt;
  std::string label;
  Pos pos;
};

bool sameType(const DeclaredType& a, const DeclaredType& b) {
  return a.kind == b.kind && a.isArray == b.isArray && a.record == b.record &&
         a.fixedLength == b.fixedLength && equalsNoCase(a.className, b.className);
}

bool isNumericStatic(Kind k) {
  return k == Kind::Boolean || k == Kind::Byte || k == Kind::Integer || k == Kind::Long ||
         k == Kind::Single || k == Kind::Double;
}

Kind kindOfTypeChar(char c) {
  switch (c) {
    case '%':
      return Kind::Integer;
    case '&':
      return Kind::Long;
    case '!':
      return Kind::Single;
    case '#':
      return Kind::Double;
    case '@':
      return Kind::Currency;
    case '$':
      return Kind::String;
    default:
      return Kind::Variant;
  }
}

std::vector<std::string> dottedNames(const ast::Expr& e) {
  // a.b.c as names from the root; empty when the chain does not start at a plain name.
  std::vector<std::string> names;
  const ast::Expr* cur = &e;
  while (cur->kind == ast::ExprKind::Member) {
    if (!cur->object) return {};
    names.insert(names.begin(), cur->name);
    cur = cur->object.get();
  }
  if (cur->kind != ast::ExprKind::Name) return {};
  names.insert(names.begin(), cur->name);
  return names;
}

// Where a run that reaches the statement at `target` goes first that is not an unconditional
// jump: a few jumps in a row are followed, a jump to itself (an endless loop) is not.
int pastJumps(const std::vector<StmtPtr>& code, int target) {
  constexpr int kMostHops = 8;
  for (int hops = 0; hops < kMostHops && target >= 0 && static_cast<size_t>(target) < code.size();
       ++hops) {
    const auto* jump = dynamic_cast<const JumpStmt*>(code[static_cast<size_t>(target)].get());
    if (!jump || jump->target == target) break;
    target = jump->target;
  }
  return target;
}

// Statements that went on to a jump (the end of an If branch, of a Case, of a loop's body) go
// straight to where it leads; the jumps stay for the labels and branches that reach them.
void threadJumps(std::vector<StmtPtr>& code) {
  for (StmtPtr& s : code) {
    if (dynamic_cast<const JumpStmt*>(s.get())) continue;
    s->next = pastJumps(code, s->next);
    if (auto* branch = dynamic_cast<ConditionalJump*>(s.get()))
      branch->target = pastJumps(code, branch->target);
  }
}

class Compiler {
 public:
  Compiler(const ast::Module& module, const CompileOptions& options)
      : module_(module), options_(options), program_(std::make_unique<Program>()) {
    program_->name = options.programName;
    program_->compare = module.optionCompare;
    program_->optionBase = module.optionBase;
  }

  std::unique_ptr<Program> run() {
    for (const ast::EnumDef& e : module_.enums) {
      if (enums_.contains(e.name)) fail(e.pos, "Duplicate definition of Enum " + e.name);
      enums_[e.name];
    }
    // Enum members and module constants in the order of the text (each may use the ones
    // before it), then the types (whose fixed-length strings may use them), then variables.
    std::vector<std::pair<Pos, std::function<void()>>> constants;
    for (const ast::EnumDef& e : module_.enums)
      constants.emplace_back(e.pos, [this, &e] { declareEnum(e); });
    for (const ast::StmtPtr& d : module_.declarations) {
      if (d->kind == ast::StmtKind::Const) {
        constants.emplace_back(d->pos, [this, &d] { moduleDeclaration(*d); });
      }
    }
    std::stable_sort(constants.begin(), constants.end(), [](const auto& a, const auto& b) {
      return a.first.line != b.first.line ? a.first.line < b.first.line
                                          : a.first.column < b.first.column;
    });
    for (const auto& entry : constants)
      entry.second();
    declareRecords();
    for (const ast::StmtPtr& d : module_.declarations) {
      if (d->kind != ast::StmtKind::Const) moduleDeclaration(*d);
    }
    for (const ast::Procedure& p : module_.procedures)
      declareProcedure(p);
    for (const ast::Procedure& p : module_.procedures)
      compileProcedure(p);
    const auto entry = moduleSymbols_.find(options_.entryName);
    if (entry == moduleSymbols_.end() || entry->second.what != Symbol::What::Procedure) {
      throw CompileError(1, 1, "Sub " + options_.entryName + " not found");
    }
    const Procedure& main = *entry->second.procedure;
    for (const Parameter& p : main.params) {
      if (!p.optional && !p.paramArray) {
        throw CompileError(main.line, 1, "Sub " + options_.entryName + " cannot take arguments");
      }
    }
    program_->entry = &main;
    return std::move(program_);
  }

 private:
  [[noreturn]] static void fail(Pos p, const std::string& message) {
    throw CompileError(p.line, p.column, message);
  }

  // ------------------------------------------------------------------------------------------
  // Types.

  const DeclaredType* keep(const DeclaredType& t) {
    program_->declaredTypes.push_back(std::make_unique<DeclaredType>(t));
    return program_->declaredTypes.back().get();
  }

  // The members of an Enum: Long constants, each one more than the one before unless given.
  void declareEnum(const ast::EnumDef& e) {
    auto& members = enums_[e.name];
    int64_t next = 0;
    for (const ast::Declarator& d : e.members) {
      int64_t value = next;
      if (d.init) value = constantLong(*d.init);
      if (members.contains(d.name))
        fail(d.pos, "Duplicate declaration in current scope: " + d.name);
      members[d.name] = static_cast<int32_t>(value);
      next = value + 1;
      const auto existing = moduleSymbols_.find(d.name);
      if (existing != moduleSymbols_.end()) {
        if (!existing->second.enumMember) {
          fail(d.pos, "Duplicate declaration in current scope: " + d.name);
        }
        existing->second.ambiguous = true;
        continue;
      }
      Symbol sym;
      sym.what = Symbol::What::Constant;
      sym.constant = Value::longValue(static_cast<int32_t>(value));
      sym.type = DeclaredType{Kind::Long};
      sym.enumMember = true;
      moduleSymbols_[d.name] = std::move(sym);
    }
  }

  // EnumName.Member, or null when the first name is no Enum.
  const int32_t* enumMember(const std::string& enumName, const std::string& member, Pos pos) {
    const auto it = enums_.find(enumName);
    if (it == enums_.end()) return nullptr;
    const auto m = it->second.find(member);
    if (m == it->second.end()) {
      fail(pos, "Method or data member not found: " + enumName + "." + member);
    }
    return &m->second;
  }

  void declareRecords() {
    for (const ast::TypeDef& def : module_.types) {
      if (records_.contains(def.name)) fail(def.pos, "Duplicate definition of type " + def.name);
      if (enums_.contains(def.name)) fail(def.pos, "Duplicate definition of type " + def.name);
      program_->records.push_back(std::make_unique<RecordType>());
      program_->records.back()->name = def.name;
      records_[def.name] = {program_->records.back().get(), &def};
    }
    for (auto& [name, entry] : records_)
      completeRecord(entry.first, *entry.second, 0);
  }

  void completeRecord(RecordType* record, const ast::TypeDef& def, int depth) {
    if (!record->fields.empty() || def.fields.empty()) return;
    if (depth > 64) fail(def.pos, "Circular type definition: " + def.name);
    std::vector<FieldDef> fields;
    for (const ast::Declarator& d : def.fields) {
      FieldDef f;
      f.name = d.name;
      f.type = resolveType(d.type, d.suffix, d.pos);
      if (f.type.kind == Kind::Record) {
        const auto it = records_.find(f.type.record->name);
        if (it->second.first == record) fail(d.pos, "Circular type definition: " + def.name);
        completeRecord(it->second.first, *it->second.second, depth + 1);
      }
      if (d.isArray) {
        f.type.isArray = true;
        f.type.fixedBounds = fixedBounds(d);
        if (f.type.fixedBounds.empty()) fail(d.pos, "Fields of a type need fixed array bounds");
      }
      if (weightOf(f.type) > kMaxValuesPerVariable)
        fail(d.pos, "Array or type too large: " + d.name);
      fields.push_back(std::move(f));
    }
    record->fields = std::move(fields);
    DeclaredType self(Kind::Record);
    self.record = record;
    record->weight = weightOf(self);
    if (record->weight > kMaxValuesPerVariable)
      fail(def.pos, "Array or type too large: " + def.name);
  }

  DeclaredType resolveType(const ast::TypeRef& ref, char suffix, Pos pos) {
    DeclaredType t = resolveTypeName(ref, suffix, pos);
    if (ref.hasFixedLength()) {
      if (t.kind != Kind::String || t.isArray) fail(ref.pos, "Expected: end of statement");
      int64_t length = ref.fixedLength;
      if (!ref.fixedLengthName.empty()) {
        const Symbol* sym = lookup(ref.fixedLengthName);
        if (!sym || sym->what != Symbol::What::Constant) {
          fail(ref.pos, "Constant expression required: " + ref.fixedLengthName);
        }
        try {
          length = toLong(sym->constant);
        } catch (const AutomationError& err) {
          fail(ref.pos, err.description());
        }
      }
      if (length < 1 || length > 65535) fail(ref.pos, "Invalid length for a fixed-length string");
      t.fixedLength = static_cast<int32_t>(length);
    }
    return t;
  }

  // A type for a parameter, a function result or a constant: no fixed-length strings.
  DeclaredType resolveFlexibleType(const ast::TypeRef& ref, char suffix, Pos pos) {
    if (ref.hasFixedLength()) fail(ref.pos, "Fixed-length strings are not allowed here");
    return resolveType(ref, suffix, pos);
  }

  DeclaredType resolveTypeName(const ast::TypeRef& ref, char suffix, Pos pos) {
    DeclaredType t;
    if (suffix) {
      if (!ref.name.empty()) fail(pos, "Type character conflicts with the declared type");
      t.kind = kindOfTypeChar(suffix);
      return t;
    }
    if (ref.name.empty()) return t;
    static const std::pair<const char*, Kind> builtins[] = {
        {"Integer", Kind::Integer}, {"Long", Kind::Long},         {"Single", Kind::Single},
        {"Double", Kind::Double},   {"Currency", Kind::Currency}, {"String", Kind::String},
        {"Boolean", Kind::Boolean}, {"Date", Kind::Date},         {"Variant", Kind::Variant},
        {"Object", Kind::Object},   {"Byte", Kind::Byte},
    };
    for (const auto& [name, kind] : builtins) {
      if (equalsNoCase(ref.name, name)) {
        if (ref.isNew) fail(ref.pos, "Invalid use of New keyword");
        t.kind = kind;
        return t;
      }
    }
    if (enums_.contains(ref.name)) {
      // An Enum type is a Long.
      if (ref.isNew) fail(ref.pos, "Invalid use of New keyword");
      t.kind = Kind::Long;
      return t;
    }
    const auto record = records_.find(ref.name);
    if (record != records_.end()) {
      if (ref.isNew) fail(ref.pos, "Invalid use of New keyword");
      t.kind = Kind::Record;
      t.record = record->second.first;
      return t;
    }
    if (const ClassInfo* cls = findClass(ref.name)) {
      t.kind = Kind::Object;
      t.className = cls->name();
      t.autoNew = ref.isNew;
      return t;
    }
    fail(ref.pos, "User-defined type not defined: " + ref.name);
  }

  // A class of the language (Collection) or a type the host registered.
  const ClassInfo* findClass(const std::string& name) const {
    if (const ClassInfo* cls = findProgramClass(name)) return cls;
    return options_.registry ? options_.registry->findType(name) : nullptr;
  }

  std::vector<ArrayBound> fixedBounds(const ast::Declarator& d) {
    std::vector<ArrayBound> bounds;
    for (const ast::DimBounds& b : d.bounds) {
      const int64_t lower = b.lower ? constantLong(*b.lower) : module_.optionBase;
      const int64_t upper = constantLong(*b.upper);
      const int64_t count = upper - lower + 1;
      if (count < 0 || count > (1 << 24)) fail(d.pos, "Array bounds out of range");
      bounds.push_back(ArrayBound{static_cast<int32_t>(lower), static_cast<int32_t>(count)});
    }
    return bounds;
  }

  int64_t constantLong(const ast::Expr& e) {
    const Value v = constantValue(e);
    try {
      return toLong(v);
    } catch (const AutomationError& err) {
      fail(e.pos, err.description());
    }
  }

  Value constantValue(const ast::Expr& e) {
    ExprPtr node = expr(e);
    if (!node->constant) fail(e.pos, "Constant expression required");
    return static_cast<ConstNode&>(*node).value();
  }

  // ------------------------------------------------------------------------------------------
  // Module level.

  void moduleDeclaration(const ast::Stmt& s) {
    if (s.kind == ast::StmtKind::Const) {
      for (const ast::Declarator& d : s.decls)
        declareConstant(moduleSymbols_, d);
      return;
    }
    for (const ast::Declarator& d : s.decls) {
      checkNewName(moduleSymbols_, d.name, d.pos);
      Symbol sym;
      sym.what = Symbol::What::Global;
      sym.type = declaredType(d);
      sym.global = newGlobal(sym.type);
      moduleSymbols_[d.name] = std::move(sym);
    }
  }

  DeclaredType declaredType(const ast::Declarator& d) {
    DeclaredType t = resolveType(d.type, d.suffix, d.pos);
    if (d.isArray) {
      if (t.autoNew) fail(d.pos, "Invalid use of New keyword");
      t.isArray = true;
      t.fixedBounds = fixedBounds(d);
    }
    if (weightOf(t) > kMaxValuesPerVariable) fail(d.pos, "Array or type too large: " + d.name);
    return t;
  }

  Value* newGlobal(const DeclaredType& type) {
    // Filled with the type's fresh value when a run starts.
    const DeclaredType* declared = keep(type);
    program_->globals.push_back(std::make_unique<Value>());
    Value* storage = program_->globals.back().get();
    program_->globalInit.emplace_back(storage, declared);
    return storage;
  }

  void checkNewName(const SymbolTable& table, const std::string& name, Pos pos) {
    if (table.contains(name)) fail(pos, "Duplicate declaration in current scope: " + name);
  }

  void declareConstant(SymbolTable& table, const ast::Declarator& d) {
    checkNewName(table, d.name, d.pos);
    Value v = constantValue(*d.init);
    const DeclaredType t = resolveFlexibleType(d.type, d.suffix, d.pos);
    if (t.kind != Kind::Variant) {
      try {
        v = convertTo(v, t.kind);
      } catch (const AutomationError& err) {
        fail(d.init->pos, err.description());
      }
    }
    Symbol sym;
    sym.what = Symbol::What::Constant;
    sym.constant = v;
    sym.type = DeclaredType{v.kind()};
    table[d.name] = std::move(sym);
  }

  void declareProcedure(const ast::Procedure& p) {
    checkNewName(moduleSymbols_, p.name, p.pos);
    if (isReservedWord(p.name)) fail(p.pos, "Expected: identifier");
    program_->procedures.push_back(std::make_unique<Procedure>());
    Procedure& proc = *program_->procedures.back();
    proc.name = p.name;
    proc.isFunction = p.isFunction;
    proc.line = p.pos.line;
    proc.endLine = p.endPos.line;
    if (p.isFunction) {
      proc.returnType = resolveFlexibleType(p.returnType, p.suffix, p.pos);
      if (p.returnsArray) proc.returnType.isArray = true;
    }
    bool sawOptional = false;
    for (const ast::Param& a : p.params) {
      Parameter ps;
      ps.name = a.name;
      if (a.paramArray) {
        if (sawOptional) fail(a.pos, "ParamArray cannot be used with Optional arguments");
        ps.type.kind = Kind::Variant;
        ps.type.isArray = true;
        ps.byRef = false;
        ps.paramArray = true;
        ps.defaultValue = emptyParamArray();
        proc.params.push_back(std::move(ps));
        continue;
      }
      ps.type = resolveFlexibleType(a.type, a.suffix, a.pos);
      if (ps.type.autoNew) fail(a.pos, "Invalid use of New keyword");
      if (a.isArray) {
        ps.type.isArray = true;
        if (a.byVal) fail(a.pos, "Array argument must be ByRef");
      }
      ps.byRef = !a.byVal;
      ps.optional = a.optional;
      if (sawOptional && !a.optional) fail(a.pos, "Expected: Optional");
      sawOptional = sawOptional || a.optional;
      if (a.optional) {
        if (a.defaultValue) {
          Value v = constantValue(*a.defaultValue);
          if (ps.type.kind != Kind::Variant && !ps.type.isArray) {
            try {
              v = convertTo(v, ps.type.kind);
            } catch (const AutomationError& err) {
              fail(a.defaultValue->pos, err.description());
            }
          }
          ps.defaultValue = v;
        } else if (ps.type.kind == Kind::Variant && !ps.type.isArray) {
          ps.defaultValue = Value::missing();
        } else {
          ps.defaultValue = defaultValue(*keep(ps.type));
        }
      }
      proc.params.push_back(std::move(ps));
    }
    Symbol sym;
    sym.what = Symbol::What::Procedure;
    sym.procedure = &proc;
    sym.syntax = &p;
    moduleSymbols_[p.name] = std::move(sym);
  }

  // ------------------------------------------------------------------------------------------
  // Procedure bodies.

  int newSlot(const DeclaredType& type) {
    // Arrays and records are made when the procedure is entered, not here.
    const bool aggregate = type.isArray || type.kind == Kind::Record;
    const DeclaredType* declared = keep(type);
    proc_->slotInit.push_back(aggregate ? Value() : defaultValue(*declared));
    proc_->slotTypes.push_back(aggregate ? declared : nullptr);
    return proc_->slotCount++;
  }

  int hiddenSlot() { return newSlot(DeclaredType{}); }

  void compileProcedure(const ast::Procedure& p) {
    Procedure& proc = *moduleSymbols_.at(p.name).procedure;
    proc_ = &proc;
    procSyntax_ = &p;
    locals_.clear();
    labels_.clear();
    fixups_.clear();
    loops_.clear();
    withSlots_.clear();
    code_ = &proc.code;
    for (size_t i = 0; i < proc.params.size(); ++i) {
      Parameter& ps = proc.params[i];
      checkNewName(locals_, ps.name, p.params[i].pos);
      ps.slot = newSlot(DeclaredType{});
      Symbol sym;
      sym.type = ps.type;
      if (ps.byRef) {
        // Every access goes through the reference: the caller's storage or the own slot.
        ps.ref = proc.refCount++;
        sym.what = Symbol::What::Ref;
        sym.index = ps.ref;
      } else {
        sym.what = Symbol::What::Slot;
        sym.index = ps.slot;
      }
      locals_[ps.name] = std::move(sym);
    }
    if (proc.isFunction) {
      proc.resultSlot = newSlot(proc.returnType);
    }
    block(p.body);
    for (const Fixup& fx : fixups_) {
      const auto it = labels_.find(fx.label);
      if (it == labels_.end()) fail(fx.pos, "Label not defined: " + fx.label);
      if (auto* j = dynamic_cast<JumpStmt*>(fx.stmt)) j->target = it->second;
      if (auto* o = dynamic_cast<OnErrorStmt*>(fx.stmt)) o->target = it->second;
      if (auto* r = dynamic_cast<ResumeStmt*>(fx.stmt)) r->target = it->second;
      if (auto* g = dynamic_cast<GoSubStmt*>(fx.stmt)) g->target = it->second;
    }
    threadJumps(proc.code);
    proc.plainSlots = std::all_of(proc.slotTypes.begin(), proc.slotTypes.end(),
                                  [](const DeclaredType* made) { return made == nullptr; }) &&
                      std::none_of(proc.slotInit.begin(), proc.slotInit.end(),
                                   [](const Value& v) { return v.holdsHeapPart(); });
    proc.plainStackFrame = proc.plainSlots && proc.slotCount <= Procedure::kStackSlots &&
                           proc.refCount <= Procedure::kStackRefs;
    proc_ = nullptr;
  }

  int here() const { return static_cast<int>(code_->size()); }

  template <class T>
  T* emit(std::unique_ptr<T> s) {
    T* raw = s.get();
    raw->next = here() + 1;
    code_->push_back(std::move(s));
    return raw;
  }

  void block(const ast::Block& body) {
    for (const ast::StmtPtr& s : body)
      statement(*s);
  }

  // Names in a procedure: locals and parameters, then the module.
  const Symbol* lookup(const std::string& name) const {
    if (proc_) {
      const auto it = locals_.find(name);
      if (it != locals_.end()) return &it->second;
    }
    const auto it = moduleSymbols_.find(name);
    return it == moduleSymbols_.end() ? nullptr : &it->second;
  }

  bool isOwnResult(const std::string& name) const {
    return proc_ && proc_->isFunction && equalsNoCase(name, proc_->name);
  }

  // A variable declared by its first use (without Option Explicit).
  const Symbol& implicitVariable(const std::string& name, char suffix, Pos pos) {
    if (module_.optionExplicit || !proc_) fail(pos, "Variable not defined: " + name);
    if (isReservedWord(name)) fail(pos, "Expected: identifier");
    Symbol sym;
    sym.what = Symbol::What::Slot;
    sym.type = DeclaredType{kindOfTypeChar(suffix)};
    sym.index = newSlot(sym.type);
    return locals_[name] = std::move(sym);
  }

  void declareLocal(const ast::Declarator& d, bool isStatic) {
    checkNewName(locals_, d.name, d.pos);
    if (isReservedWord(d.name)) fail(d.pos, "Expected: identifier");
    Symbol sym;
    sym.type = declaredType(d);
    if (isStatic || procSyntax_->isStatic) {
      sym.what = Symbol::What::Global;
      sym.global = newGlobal(sym.type);
    } else {
      sym.what = Symbol::What::Slot;
      sym.index = newSlot(sym.type);
    }
    locals_[d.name] = std::move(sym);
  }

  void statement(const ast::Stmt& s) {
    const int line = s.pos.line;
    switch (s.kind) {
      case ast::StmtKind::Dim:
        for (const ast::Declarator& d : s.decls)
          declareLocal(d, s.scope == Kw::Static);
        return;
      case ast::StmtKind::Const:
        for (const ast::Declarator& d : s.decls)
          declareConstant(locals_, d);
        return;
      case ast::StmtKind::ReDim:
        return reDim(s);
      case ast::StmtKind::Erase:
        for (const ast::Declarator& d : s.decls) {
          ast::Expr name(ast::ExprKind::Name, d.pos);
          name.name = d.name;
          ExprPtr target = expr(name);
          if (!target->type.isArray && target->type.kind != Kind::Variant) {
            fail(d.pos, "Expected array");
          }
          emit(std::make_unique<EraseStmt>(std::move(target), line));
        }
        return;
      case ast::StmtKind::Assign:
        return assignment(*s.target, *s.value, s.isSet, line);
      case ast::StmtKind::Call:
        return callStatement(s);
      case ast::StmtKind::If:
        return ifStatement(s);
      case ast::StmtKind::Select:
        return selectStatement(s);
      case ast::StmtKind::For:
        return forStatement(s);
      case ast::StmtKind::ForEach:
        return forEachStatement(s);
      case ast::StmtKind::Do:
      case ast::StmtKind::While:
        return doStatement(s);
      case ast::StmtKind::Exit:
        return exitStatement(s);
      case ast::StmtKind::End:
        emit(std::make_unique<EndStmt>(line));
        return;
      case ast::StmtKind::With:
        return withStatement(s);
      case ast::StmtKind::GoTo: {
        auto* j = emit(std::make_unique<JumpStmt>(StmtNode::kLeave, line));
        fixups_.push_back({j, s.label, s.pos});
        return;
      }
      case ast::StmtKind::GoSub: {
        auto* g = emit(std::make_unique<GoSubStmt>(line));
        fixups_.push_back({g, s.label, s.pos});
        return;
      }
      case ast::StmtKind::Return:
        emit(std::make_unique<ReturnStmt>(line));
        return;
      case ast::StmtKind::Stop:
        emit(std::make_unique<StopStmt>(line));
        return;
      case ast::StmtKind::Label:
        if (labels_.contains(s.label)) fail(s.pos, "Duplicate label: " + s.label);
        labels_[s.label] = here();
        return;
      case ast::StmtKind::OnError: {
        OnErrorStmt::Mode mode = OnErrorStmt::Mode::Disable;
        switch (s.onError) {
          case ast::OnErrorKind::GoTo:
            mode = OnErrorStmt::Mode::GoTo;
            break;
          case ast::OnErrorKind::Disable:
            mode = OnErrorStmt::Mode::Disable;
            break;
          case ast::OnErrorKind::ClearHandler:
            mode = OnErrorStmt::Mode::ClearHandler;
            break;
          case ast::OnErrorKind::ResumeNext:
            mode = OnErrorStmt::Mode::ResumeNext;
            break;
        }
        auto* o = emit(std::make_unique<OnErrorStmt>(mode, line));
        if (mode == OnErrorStmt::Mode::GoTo) fixups_.push_back({o, s.label, s.pos});
        return;
      }
      case ast::StmtKind::Resume: {
        ResumeStmt::Mode mode = s.resume == ast::ResumeKind::Retry  ? ResumeStmt::Mode::Retry
                                : s.resume == ast::ResumeKind::Next ? ResumeStmt::Mode::Next
                                                                    : ResumeStmt::Mode::Label;
        auto* r = emit(std::make_unique<ResumeStmt>(mode, line));
        if (mode == ResumeStmt::Mode::Label) fixups_.push_back({r, s.label, s.pos});
        return;
      }
      case ast::StmtKind::Open: {
        const FileMode mode = s.mode == ast::OpenMode::Input    ? FileMode::Input
                              : s.mode == ast::OpenMode::Output ? FileMode::Output
                                                                : FileMode::Append;
        emit(std::make_unique<OpenStmt>(expr(*s.path), mode, expr(*s.fileNumber), line));
        return;
      }
      case ast::StmtKind::Close: {
        std::vector<ExprPtr> numbers;
        for (const ast::ExprPtr& n : s.files)
          numbers.push_back(expr(*n));
        emit(std::make_unique<CloseStmt>(std::move(numbers), line));
        return;
      }
      case ast::StmtKind::Print: {
        std::vector<PrintPart> parts;
        for (const ast::PrintItem& item : s.items)
          parts.push_back(PrintPart{item.expr ? expr(*item.expr) : nullptr, item.separator});
        emit(std::make_unique<PrintStmt>(s.fileNumber ? expr(*s.fileNumber) : nullptr,
                                         std::move(parts), line));
        return;
      }
      case ast::StmtKind::Write: {
        std::vector<ExprPtr> items;
        for (const ast::PrintItem& item : s.items)
          items.push_back(expr(*item.expr));
        emit(std::make_unique<WriteStmt>(expr(*s.fileNumber), std::move(items), line));
        return;
      }
      case ast::StmtKind::LineInput:
      case ast::StmtKind::Input: {
        std::vector<ExprPtr> targets;
        for (const ast::ExprPtr& t : s.targets)
          targets.push_back(assignTarget(*t));
        emit(std::make_unique<InputStmt>(expr(*s.fileNumber), std::move(targets),
                                         s.kind == ast::StmtKind::LineInput, line));
        return;
      }
    }
  }

  void reDim(const ast::Stmt& s) {
    for (const ast::Declarator& d : s.decls) {
      const Symbol* sym = lookup(d.name);
      if (!sym) {
        // ReDim of an unknown name declares a dynamic array.
        if (isReservedWord(d.name)) fail(d.pos, "Expected: identifier");
        Symbol fresh;
        fresh.what = Symbol::What::Slot;
        fresh.type = resolveType(d.type, d.suffix, d.pos);
        fresh.type.isArray = true;
        fresh.index = newSlot(fresh.type);
        sym = &(locals_[d.name] = std::move(fresh));
      } else if (sym->what == Symbol::What::Constant || sym->what == Symbol::What::Procedure) {
        fail(d.pos, "Expected array");
      }
      if (!sym->type.isArray && sym->type.kind != Kind::Variant) fail(d.pos, "Expected array");
      if (!sym->type.fixedBounds.empty()) fail(d.pos, "Array already dimensioned");
      const DeclaredType* element = nullptr;
      if (!d.type.name.empty() || d.suffix) {
        DeclaredType t = resolveType(d.type, d.suffix, d.pos);
        if (sym->type.isArray && (t.kind != sym->type.kind || t.record != sym->type.record)) {
          fail(d.pos, "Can't change data types of array elements");
        }
        t.isArray = true;
        element = keep(t);
      }
      std::vector<BoundsExpr> bounds;
      for (const ast::DimBounds& b : d.bounds)
        bounds.push_back(BoundsExpr{b.lower ? expr(*b.lower) : nullptr, expr(*b.upper)});
      emit(std::make_unique<ReDimStmt>(variable(*sym, d.pos.line), std::move(bounds), s.preserve,
                                       element, module_.optionBase, s.pos.line));
    }
  }

  // ------------------------------------------------------------------------------------------
  // Control flow.

  // A comparison of whole numbers whose left operand has been given its reader: the right one
  // read in place when it is a Long local.
  template <BinOp Op, class L, bool RC>
  static std::unique_ptr<ConditionalJump> wholeBranchRight(L left, RightOperand<RC>& right,
                                                           bool jumpWhen, int line) {
    if constexpr (!RC) {
      if (const int index = right.localLongIndex(); index >= 0) {
        return std::make_unique<CompareBranchStmt<Op, false, L, LocalLongRead>>(
            std::move(left), LocalLongRead{index}, jumpWhen, line);
      }
    }
    return std::make_unique<CompareBranchStmt<Op, false, L, RightOperand<RC>>>(
        std::move(left), std::move(right), jumpWhen, line);
  }

  template <BinOp Op, class A, bool RC>
  static std::unique_ptr<ConditionalJump> elementBranch(Operand& left, RightOperand<RC>& right,
                                                        bool jumpWhen, int line) {
    using Node = typename ElementLongRead<A>::Node;
    if (!dynamic_cast<Node*>(&left.node())) return nullptr;
    std::unique_ptr<Node> element(static_cast<Node*>(left.takeNode().release()));
    return wholeBranchRight<Op>(ElementLongRead<A>(std::move(element)), right, jumpWhen, line);
  }

  template <BinOp Op, bool Float, bool RC>
  static std::unique_ptr<ConditionalJump> compareBranchRc(ExprPtr& cond, bool jumpWhen, int line) {
    auto* compare = dynamic_cast<NumericCompare<Op, Float, RC>*>(cond.get());
    if (!compare) return nullptr;
    if constexpr (!Float) {
      // The shapes of tight loops get a node that reads each operand without a switch.
      Operand& left = compare->left();
      RightOperand<RC>& right = compare->right();
      if (const int index = left.localLongIndex(); index >= 0)
        return wholeBranchRight<Op>(LocalLongRead{index}, right, jumpWhen, line);
      if (auto b = elementBranch<Op, LocalAt>(left, right, jumpWhen, line)) return b;
      if (auto b = elementBranch<Op, RefAt>(left, right, jumpWhen, line)) return b;
      if (auto b = elementBranch<Op, GlobalAt>(left, right, jumpWhen, line)) return b;
      return wholeBranchRight<Op>(std::move(left), right, jumpWhen, line);
    } else {
      return std::make_unique<CompareBranchStmt<Op, Float, Operand, RightOperand<RC>>>(
          std::move(compare->left()), std::move(compare->right()), jumpWhen, line);
    }
  }

  template <BinOp Op, bool Float>
  static std::unique_ptr<ConditionalJump> compareBranch(ExprPtr& cond, bool jumpWhen, int line) {
    if (auto b = compareBranchRc<Op, Float, true>(cond, jumpWhen, line)) return b;
    return compareBranchRc<Op, Float, false>(cond, jumpWhen, line);
  }

  template <bool Float>
  static std::unique_ptr<ConditionalJump> compareBranchOf(ExprPtr& cond, bool jumpWhen, int line) {
    std::unique_ptr<ConditionalJump> b;
    if (!b) b = compareBranch<BinOp::Eq, Float>(cond, jumpWhen, line);
    if (!b) b = compareBranch<BinOp::Ne, Float>(cond, jumpWhen, line);
    if (!b) b = compareBranch<BinOp::Lt, Float>(cond, jumpWhen, line);
    if (!b) b = compareBranch<BinOp::Gt, Float>(cond, jumpWhen, line);
    if (!b) b = compareBranch<BinOp::Le, Float>(cond, jumpWhen, line);
    if (!b) b = compareBranch<BinOp::Ge, Float>(cond, jumpWhen, line);
    return b;
  }

  // A jump taken when the condition is jumpWhen: comparisons of numbers test in place.
  ConditionalJump* emitBranch(ExprPtr cond, bool jumpWhen, int line) {
    std::unique_ptr<ConditionalJump> b = compareBranchOf<false>(cond, jumpWhen, line);
    if (!b) b = compareBranchOf<true>(cond, jumpWhen, line);
    if (!b) b = std::make_unique<BranchStmt>(std::move(cond), jumpWhen, line);
    return emit(std::move(b));
  }

  void ifStatement(const ast::Stmt& s) {
    std::vector<JumpStmt*> toEnd;
    for (size_t i = 0; i < s.branches.size(); ++i) {
      const ast::IfBranch& b = s.branches[i];
      ConditionalJump* test = nullptr;
      if (b.cond) test = emitBranch(expr(*b.cond), false, b.pos.line);
      block(b.body);
      if (i + 1 < s.branches.size()) {
        toEnd.push_back(emit(std::make_unique<JumpStmt>(StmtNode::kLeave, b.pos.line)));
      }
      if (test) test->target = here();
    }
    for (JumpStmt* j : toEnd)
      j->target = here();
  }

  void selectStatement(const ast::Stmt& s) {
    const int slot = hiddenSlot();
    ExprPtr subject = expr(*s.subject);
    const Kind subjectKind = subject->kind();
    emit(std::make_unique<HoldStmt>(std::move(subject), slot, s.pos.line));
    std::vector<JumpStmt*> toEnd;
    for (size_t i = 0; i < s.clauses.size(); ++i) {
      const ast::CaseClause& c = s.clauses[i];
      CaseStmt* test = nullptr;
      if (!c.items.empty()) {
        std::vector<CaseTest> tests;
        for (const ast::CaseItem& item : c.items) {
          CaseTest t;
          t.value = expr(*item.value);
          t.valueKind = t.value->kind();
          if (item.kind == ast::CaseItemKind::Range) {
            t.form = CaseTest::Form::Range;
            t.upper = expr(*item.upper);
            t.upperKind = t.upper->kind();
          } else if (item.kind == ast::CaseItemKind::Is) {
            t.form = CaseTest::Form::Compare;
            t.op = item.op;
          }
          tests.push_back(std::move(t));
        }
        test = emit(std::make_unique<CaseStmt>(slot, subjectKind, std::move(tests),
                                               module_.optionCompare, c.pos.line));
      }
      block(c.body);
      if (i + 1 < s.clauses.size()) {
        toEnd.push_back(emit(std::make_unique<JumpStmt>(StmtNode::kLeave, c.pos.line)));
      }
      if (test) test->failTarget = here();
    }
    for (JumpStmt* j : toEnd)
      j->target = here();
  }

  ExprPtr loopCounter(const ast::Expr& e) { return assignTarget(e); }

  template <class A>
  std::unique_ptr<StmtNode> fastNext(A at, Kind kind, int limitSlot, int stepSlot, int line,
                                     int bodyStart) {
    if (kind == Kind::Long) {
      auto n = std::make_unique<ForNextWholeStmt<A, Kind::Long>>(at, limitSlot, stepSlot, line);
      n->bodyTarget = bodyStart;
      return n;
    }
    if (kind == Kind::Integer) {
      auto n = std::make_unique<ForNextWholeStmt<A, Kind::Integer>>(at, limitSlot, stepSlot, line);
      n->bodyTarget = bodyStart;
      return n;
    }
    auto n = std::make_unique<ForNextDoubleStmt<A>>(at, limitSlot, stepSlot, line);
    n->bodyTarget = bodyStart;
    return n;
  }

  void forStatement(const ast::Stmt& s) {
    const int line = s.pos.line;
    const int limitSlot = hiddenSlot();
    const int stepSlot = hiddenSlot();
    ExprPtr counter = loopCounter(*s.counter);
    const DeclaredType counterType = counter->type;
    auto* init = emit(std::make_unique<ForInitStmt>(std::move(counter), expr(*s.from), expr(*s.to),
                                                    s.step ? expr(*s.step) : nullptr, limitSlot,
                                                    stepSlot, line));
    const int bodyStart = here();
    loops_.push_back(Loop{Loop::Kind::For, {}});
    block(s.body);
    // The fast Next for a plain Long, Integer or Double variable.
    std::unique_ptr<StmtNode> next;
    const Symbol* sym = s.counter->kind == ast::ExprKind::Name ? lookup(s.counter->name) : nullptr;
    if (sym && isOwnResult(s.counter->name)) sym = nullptr;
    const Kind kind = counterType.isArray ? Kind::Variant : counterType.kind;
    if (sym && !sym->type.autoNew &&
        (kind == Kind::Long || kind == Kind::Integer || kind == Kind::Double)) {
      if (sym->what == Symbol::What::Slot) {
        next = fastNext(LocalAt{sym->index}, kind, limitSlot, stepSlot, line, bodyStart);
      } else if (sym->what == Symbol::What::Ref) {
        next = fastNext(RefAt{sym->index}, kind, limitSlot, stepSlot, line, bodyStart);
      } else if (sym->what == Symbol::What::Global) {
        next = fastNext(GlobalAt{sym->global}, kind, limitSlot, stepSlot, line, bodyStart);
      }
    }
    if (!next) {
      auto generic =
          std::make_unique<ForNextStmt>(loopCounter(*s.counter), limitSlot, stepSlot, line);
      generic->bodyTarget = bodyStart;
      next = std::move(generic);
    }
    emit(std::move(next));
    init->exitTarget = here();
    for (int j : loops_.back().exits)
      static_cast<JumpStmt&>(*(*code_)[static_cast<size_t>(j)]).target = here();
    loops_.pop_back();
  }

  void forEachStatement(const ast::Stmt& s) {
    const int line = s.pos.line;
    const int iteratorSlot = hiddenSlot();
    auto* init = emit(std::make_unique<ForEachInitStmt>(loopCounter(*s.counter), expr(*s.value),
                                                        iteratorSlot, line));
    const int bodyStart = here();
    loops_.push_back(Loop{Loop::Kind::For, {}});
    block(s.body);
    auto* next =
        emit(std::make_unique<ForEachNextStmt>(loopCounter(*s.counter), iteratorSlot, line));
    next->bodyTarget = bodyStart;
    const int cleanup = here();
    emit(std::make_unique<HoldStmt>(nullptr, iteratorSlot, line));
    init->exitTarget = cleanup;
    for (int j : loops_.back().exits)
      static_cast<JumpStmt&>(*(*code_)[static_cast<size_t>(j)]).target = cleanup;
    loops_.pop_back();
  }

  void doStatement(const ast::Stmt& s) {
    const int line = s.pos.line;
    const bool isWhileWend = s.kind == ast::StmtKind::While;
    const ast::LoopTest pre = isWhileWend ? ast::LoopTest::While : s.preTest;
    const int top = here();
    ConditionalJump* preTest = nullptr;
    if (pre != ast::LoopTest::None) {
      preTest = emitBranch(expr(*s.cond), pre == ast::LoopTest::Until, line);
    }
    loops_.push_back(Loop{isWhileWend ? Loop::Kind::While : Loop::Kind::Do, {}});
    block(s.body);
    if (s.postTest != ast::LoopTest::None) {
      ConditionalJump* back = emitBranch(expr(*s.cond), s.postTest == ast::LoopTest::While, line);
      back->target = top;
    } else {
      emit(std::make_unique<JumpStmt>(top, line));
    }
    if (preTest) preTest->target = here();
    for (int j : loops_.back().exits)
      static_cast<JumpStmt&>(*(*code_)[static_cast<size_t>(j)]).target = here();
    loops_.pop_back();
  }

  void exitStatement(const ast::Stmt& s) {
    const int line = s.pos.line;
    switch (s.exit) {
      case ast::ExitKind::For:
      case ast::ExitKind::Do: {
        const bool wantFor = s.exit == ast::ExitKind::For;
        const Loop::Kind wanted = wantFor ? Loop::Kind::For : Loop::Kind::Do;
        for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
          if (it->kind == wanted) {
            it->exits.push_back(here());
            emit(std::make_unique<JumpStmt>(StmtNode::kLeave, line));
            return;
          }
        }
        fail(s.pos, wantFor ? "Exit For not within For...Next" : "Exit Do not within Do...Loop");
      }
      case ast::ExitKind::Sub:
        if (proc_->isFunction) fail(s.pos, "Exit Sub not allowed in Function");
        emit(std::make_unique<LeaveStmt>(line));
        return;
      case ast::ExitKind::Function:
        if (!proc_->isFunction) fail(s.pos, "Exit Function not allowed in Sub");
        emit(std::make_unique<LeaveStmt>(line));
        return;
    }
  }

  void withStatement(const ast::Stmt& s) {
    const int slot = hiddenSlot();
    ExprPtr subject = expr(*s.value);
    const Kind kind = subject->kind();
    if (kind != Kind::Object && kind != Kind::Record && kind != Kind::Variant) {
      fail(s.value->pos, "Object required");
    }
    withSlots_.push_back({slot, subject->type});
    emit(std::make_unique<HoldStmt>(std::move(subject), slot, s.pos.line));
    block(s.body);
    emit(std::make_unique<HoldStmt>(nullptr, slot, s.pos.line));
    withSlots_.pop_back();
  }

  // ------------------------------------------------------------------------------------------
  // Assignments and calls.

  template <class A>
  static bool operandIsVariable(const Operand& o, const A& at) {
    if constexpr (std::is_same_v<A, LocalAt>) {
      return o.readsLocal(at.index);
    } else if constexpr (std::is_same_v<A, RefAt>) {
      return o.readsRef(at.index);
    } else {
      return false;
    }
  }

  // v = v + x, v = v - x on a Long or Double variable: an update in place.
  template <class A, BinOp Op, Kind K, bool RC>
  static std::unique_ptr<StmtNode> updateOfRc(A at, ExprPtr& value, int line) {
    using Node = std::conditional_t<K == Kind::Double, FloatArith<Op, Kind::Double, RC>,
                                    WholeArith<Op, Kind::Long, RC>>;
    auto* arith = dynamic_cast<Node*>(value.get());
    if (!arith || !operandIsVariable(arith->left(), at)) return nullptr;
    if constexpr (K == Kind::Double && !RC && std::is_same_v<A, LocalAt>) {
      if (auto u = updateByProduct<A, Op>(at, arith->right(), line)) return u;
    }
    return std::make_unique<UpdateVarStmt<A, Op, K, RightOperand<RC>>>(
        at, std::move(arith->right()), line);
  }

  // s = s + x op c, on a Double local, where x op c is Double arithmetic with a constant right
  // operand: the arithmetic is called directly rather than through the Operand and the vtable.
  template <class A, BinOp Op, BinOp Op2, class L>
  static std::unique_ptr<StmtNode> updateByArith(A at, Operand& operand, int line) {
    using Arith = FloatArith<Op2, Kind::Double, true, L>;
    if (!dynamic_cast<Arith*>(&operand.node())) return nullptr;
    std::unique_ptr<Arith> arith(static_cast<Arith*>(operand.takeNode().release()));
    return std::make_unique<UpdateVarStmt<A, Op, Kind::Double, NodeRead<Arith>>>(
        at, NodeRead<Arith>(std::move(arith)), line);
  }

  template <class A, BinOp Op, BinOp Op2>
  static std::unique_ptr<StmtNode> updateByArithOf(A at, Operand& operand, int line) {
    if (auto u = updateByArith<A, Op, Op2, Operand>(at, operand, line)) return u;
    if (auto u = updateByArith<A, Op, Op2, LocalLongRead>(at, operand, line)) return u;
    return updateByArith<A, Op, Op2, RemainderOfLocal>(at, operand, line);
  }

  template <class A, BinOp Op>
  static std::unique_ptr<StmtNode> updateByProduct(A at, Operand& operand, int line) {
    if (!operand.hasNode()) return nullptr;
    if (auto u = updateByArithOf<A, Op, BinOp::Mul>(at, operand, line)) return u;
    if (auto u = updateByArithOf<A, Op, BinOp::Div>(at, operand, line)) return u;
    if (auto u = updateByArithOf<A, Op, BinOp::Add>(at, operand, line)) return u;
    return updateByArithOf<A, Op, BinOp::Sub>(at, operand, line);
  }

  template <class A, BinOp Op, Kind K>
  static std::unique_ptr<StmtNode> updateOf(A at, ExprPtr& value, int line) {
    if (auto u = updateOfRc<A, Op, K, true>(at, value, line)) return u;
    return updateOfRc<A, Op, K, false>(at, value, line);
  }

  template <class A>
  std::unique_ptr<StmtNode> assignVar(A at, const DeclaredType& t, ExprPtr value, int line) {
    const Kind k = t.isArray ? Kind::Variant : t.kind;
    if (k == Kind::Long) {
      if (auto u = updateOf<A, BinOp::Add, Kind::Long>(at, value, line)) return u;
      if (auto u = updateOf<A, BinOp::Sub, Kind::Long>(at, value, line)) return u;
    } else if (k == Kind::Double) {
      if (auto u = updateOf<A, BinOp::Add, Kind::Double>(at, value, line)) return u;
      if (auto u = updateOf<A, BinOp::Sub, Kind::Double>(at, value, line)) return u;
    }
    switch (k) {
      case Kind::Boolean:
        return std::make_unique<AssignVarStmt<A, Kind::Boolean>>(at, std::move(value), line);
      case Kind::Byte:
        return std::make_unique<AssignVarStmt<A, Kind::Byte>>(at, std::move(value), line);
      case Kind::Integer:
        return std::make_unique<AssignVarStmt<A, Kind::Integer>>(at, std::move(value), line);
      case Kind::Long:
        if constexpr (std::is_same_v<A, LocalAt>) {
          auto make = [&](auto reader) -> std::unique_ptr<StmtNode> {
            return std::make_unique<AssignLongStmt<A, decltype(reader)>>(at, std::move(reader),
                                                                         line);
          };
          if (auto s = withLongReader(value, make)) return s;
        }
        return std::make_unique<AssignVarStmt<A, Kind::Long>>(at, std::move(value), line);
      case Kind::Single:
        return std::make_unique<AssignVarStmt<A, Kind::Single>>(at, std::move(value), line);
      case Kind::Double:
        return std::make_unique<AssignVarStmt<A, Kind::Double>>(at, std::move(value), line);
      case Kind::Date:
        return std::make_unique<AssignVarStmt<A, Kind::Date>>(at, std::move(value), line);
      case Kind::String:
        if (auto* concat = dynamic_cast<ConcatNode*>(value.get())) {
          if (appendsTo(*concat, at)) {
            value.release();
            return std::make_unique<AppendStmt<A>>(at, std::unique_ptr<ConcatNode>(concat), line);
          }
        }
        return std::make_unique<AssignVarStmt<A, Kind::String>>(at, std::move(value), line);
      default:
        return std::make_unique<AssignVarStmt<A, Kind::Variant>>(at, std::move(value), line);
    }
  }

  // True when the first part of s & ... is the variable s itself.
  template <class A>
  static bool appendsTo(const ConcatNode& concat, const A& at) {
    if (concat.parts().empty()) return false;
    const auto* first = dynamic_cast<const VarNode<A, Kind::String>*>(concat.parts()[0].get());
    if (!first) return false;
    if constexpr (std::is_same_v<A, GlobalAt>) {
      return first->at.ptr == at.ptr;
    } else {
      return first->at.index == at.index;
    }
  }

  // Mid(target, start[, length]) = text: replaces characters of a text variable in place.
  bool isMidStatement(const ast::Expr& target) const {
    return target.kind == ast::ExprKind::Call && target.object->kind == ast::ExprKind::Name &&
           equalsNoCase(target.object->name, "Mid") &&
           (target.object->suffix == 0 || target.object->suffix == '$') &&
           !lookup(target.object->name);
  }

  void midStatement(const ast::Expr& target, const ast::Expr& valueSyntax, int line) {
    const std::vector<ast::Arg>& args = target.args;
    if (args.size() < 2 || args.size() > 3) fail(target.pos, "Wrong number of arguments: Mid");
    for (const ast::Arg& a : args) {
      if (!a.expr) fail(a.pos, "Argument not optional");
      if (!a.name.empty()) fail(a.pos, "Named arguments are not supported here");
    }
    ExprPtr text = assignTarget(*args[0].expr);
    if (text->type.isArray ||
        (text->type.kind != Kind::String && text->type.kind != Kind::Variant)) {
      fail(args[0].pos, "Type mismatch: Mid needs a text variable");
    }
    emit(std::make_unique<MidStmt>(std::move(text), expr(*args[1].expr),
                                   args.size() == 3 ? expr(*args[2].expr) : nullptr,
                                   expr(valueSyntax), line));
  }

  void assignment(const ast::Expr& target, const ast::Expr& valueSyntax, bool isSet, int line) {
    if (!isSet && isMidStatement(target)) return midStatement(target, valueSyntax, line);
    ExprPtr value = expr(valueSyntax);
    if (isSet && value->kind() != Kind::Object && value->kind() != Kind::Variant) {
      fail(valueSyntax.pos, "Object required");
    }
    // A variable: typed store.
    if (target.kind == ast::ExprKind::Name) {
      const Symbol* sym = lookup(target.name);
      if (!sym && !isOwnResult(target.name)) {
        if (registeredName({target.name}) || findBuiltin(target.name) ||
            equalsNoCase(target.name, "Err")) {
          fail(target.pos, "Cannot assign to " + target.name);
        }
        sym = &implicitVariable(target.name, target.suffix, target.pos);
      }
      Symbol result;
      if (isOwnResult(target.name) && (!sym || sym->what == Symbol::What::Procedure)) {
        result.what = Symbol::What::Slot;
        result.index = proc_->resultSlot;
        result.type = proc_->returnType;
        sym = &result;
      }
      switch (sym->what) {
        case Symbol::What::Constant:
          fail(target.pos, "Assignment to constant not permitted");
        case Symbol::What::Procedure:
          fail(target.pos, "Function call on left-hand side of assignment");
        default:
          break;
      }
      if (!sym->type.fixedBounds.empty()) fail(target.pos, "Can't assign to array");
      if (sym->type.kind == Kind::Object && !sym->type.isArray && !isSet &&
          value->kind() == Kind::Object) {
        fail(target.pos, "Object variables need Set");
      }
      if (sym->type.autoNew) {
        emit(std::make_unique<AssignStmt>(variable(*sym, line), coerce(std::move(value), sym->type),
                                          isSet, line));
        return;
      }
      ExprPtr converted = coerce(std::move(value), sym->type);
      switch (sym->what) {
        case Symbol::What::Slot:
          emit(assignVar(LocalAt{sym->index}, sym->type, std::move(converted), line));
          return;
        case Symbol::What::Ref:
          emit(assignVar(RefAt{sym->index}, sym->type, std::move(converted), line));
          return;
        default:
          emit(assignVar(GlobalAt{sym->global}, sym->type, std::move(converted), line));
          return;
      }
    }
    // Err.Number = ... and the other properties.
    if (target.kind == ast::ExprKind::Member && target.object &&
        target.object->kind == ast::ExprKind::Name && isErrObject(target.object->name)) {
      emit(std::make_unique<ErrAssignStmt>(errProperty(target.name, target.pos), std::move(value),
                                           line));
      return;
    }
    ExprPtr t = assignTarget(target);
    ExprPtr converted = (t->type.kind == Kind::Variant && !t->type.isArray)
                            ? std::move(value)
                            : coerce(std::move(value), t->type);
    if (auto fast = elementAssignment<LocalAt>(t, converted, line))
      return void(emit(std::move(fast)));
    if (auto fast = elementAssignment<RefAt>(t, converted, line))
      return void(emit(std::move(fast)));
    if (auto fast = elementAssignment<GlobalAt>(t, converted, line))
      return void(emit(std::move(fast)));
    if (!isSet) {
      if (auto update = elementUpdate(target, valueSyntax, t, converted, line))
        return void(emit(std::move(update)));
    }
    emit(std::make_unique<AssignStmt>(std::move(t), std::move(converted), isSet, line));
  }

  // x(i)(j) = x(i)(j) + e (or - e) on Variant arrays: the element is found once when nothing in
  // its subscripts or in e can run code that changes the arrays.
  std::unique_ptr<StmtNode> elementUpdate(const ast::Expr& target, const ast::Expr& valueSyntax,
                                          ExprPtr& t, ExprPtr& value, int line) {
    if (valueSyntax.kind != ast::ExprKind::Binary ||
        (valueSyntax.binary != BinOp::Add && valueSyntax.binary != BinOp::Sub))
      return nullptr;
    if (!sameSyntax(*valueSyntax.object, target) || !callsNothingElement(target) ||
        !callsNothing(*valueSyntax.right))
      return nullptr;
    const auto* sum = dynamic_cast<const DynBinary*>(value.get());
    if (!sum || !dynamic_cast<const IndexNode*>(t.get())) return nullptr;
    ExprPtr again = assignTarget(target);
    if (!dynamic_cast<IndexNode*>(again.get())) return nullptr;
    std::unique_ptr<IndexNode> element(static_cast<IndexNode*>(again.release()));
    return std::make_unique<ElementUpdateStmt>(std::move(element), sum->op(), sum->mode(),
                                               expr(*valueSyntax.right), std::move(t),
                                               std::move(value), line);
  }

  // The same text of an expression, names compared without regard to case.
  static bool sameSyntax(const ast::Expr& a, const ast::Expr& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case ast::ExprKind::Literal:
        return isWholeKind(a.literal.kind()) && a.literal.kind() == b.literal.kind() &&
               toLong(a.literal) == toLong(b.literal);
      case ast::ExprKind::Name:
        return a.suffix == b.suffix && equalsNoCase(a.name, b.name);
      case ast::ExprKind::Paren:
        return sameSyntax(*a.object, *b.object);
      case ast::ExprKind::Unary:
        return a.unary == b.unary && sameSyntax(*a.object, *b.object);
      case ast::ExprKind::Binary:
        return a.binary == b.binary && sameSyntax(*a.object, *b.object) &&
               sameSyntax(*a.right, *b.right);
      case ast::ExprKind::Call:
        if (!sameSyntax(*a.object, *b.object) || a.args.size() != b.args.size()) return false;
        for (size_t i = 0; i < a.args.size(); ++i) {
          const ast::Arg &x = a.args[i], &y = b.args[i];
          if (!x.expr || !y.expr || !x.name.empty() || !y.name.empty()) return false;
          if (!sameSyntax(*x.expr, *y.expr)) return false;
        }
        return true;
      default:
        return false;
    }
  }

  // True when evaluating the expression runs no code of the program or of an object: whole
  // literals, constants, variables of number types, and arithmetic on them.
  bool callsNothing(const ast::Expr& e) const {
    switch (e.kind) {
      case ast::ExprKind::Literal:
        return isWholeKind(e.literal.kind());
      case ast::ExprKind::Name: {
        const Symbol* sym = lookup(e.name);
        if (!sym || sym->type.isArray) return false;
        if (sym->what == Symbol::What::Constant) return true;
        if (sym->what == Symbol::What::Procedure) return false;
        switch (sym->type.kind) {
          case Kind::Byte:
          case Kind::Integer:
          case Kind::Long:
          case Kind::Single:
          case Kind::Double:
            return true;
          default:
            return false;
        }
      }
      case ast::ExprKind::Paren:
        return callsNothing(*e.object);
      case ast::ExprKind::Unary:
        return e.unary == ast::UnaryOp::Negate && callsNothing(*e.object);
      case ast::ExprKind::Binary:
        switch (e.binary) {
          case BinOp::Add:
          case BinOp::Sub:
          case BinOp::Mul:
          case BinOp::Div:
          case BinOp::IntDiv:
          case BinOp::Mod:
            return callsNothing(*e.object) && callsNothing(*e.right);
          default:
            return false;
        }
      default:
        return false;
    }
  }

  // An element x(i)(j) of a variable, reached through subscripts that run no code.
  bool callsNothingElement(const ast::Expr& e) const {
    if (e.kind != ast::ExprKind::Call || e.args.empty()) return false;
    for (const ast::Arg& a : e.args) {
      if (!a.expr || !a.name.empty() || !callsNothing(*a.expr)) return false;
    }
    if (e.object->kind == ast::ExprKind::Call) return callsNothingElement(*e.object);
    if (e.object->kind != ast::ExprKind::Name) return false;
    const Symbol* sym = lookup(e.object->name);
    return sym && (sym->what == Symbol::What::Slot || sym->what == Symbol::What::Ref ||
                   sym->what == Symbol::What::Global);
  }

  // A Long value whose shape has a reader of its own (a Long local, a Long element with a
  // Long local subscript): make(reader), with the value's node handed over; null otherwise.
  template <class A, class Make>
  static std::unique_ptr<StmtNode> withElementReader(ExprPtr& value, Make& make) {
    using Node = typename ElementLongRead<A>::Node;
    auto* element = dynamic_cast<Node*>(value.get());
    if (!element) return nullptr;
    value.release();
    return make(ElementLongRead<A>(std::unique_ptr<Node>(element)));
  }

  template <class Make>
  static std::unique_ptr<StmtNode> withLongReader(ExprPtr& value, Make make) {
    if (auto* v = dynamic_cast<VarNode<LocalAt, Kind::Long>*>(value.get()))
      return make(LocalLongRead{v->at.index});
    if (auto s = withElementReader<LocalAt>(value, make)) return s;
    if (auto s = withElementReader<RefAt>(value, make)) return s;
    return withElementReader<GlobalAt>(value, make);
  }

  template <class A, Kind K, class I>
  static std::unique_ptr<StmtNode> elementAssignmentBy(ExprPtr& target, ExprPtr& value, int line) {
    using Target = Element1Node<A, K, I>;
    if (!dynamic_cast<Target*>(target.get())) return nullptr;
    if constexpr (K == Kind::Long) {
      auto make = [&](auto reader) -> std::unique_ptr<StmtNode> {
        std::unique_ptr<Target> element(static_cast<Target*>(target.release()));
        return std::make_unique<AssignElementStmt<A, K, I, decltype(reader)>>(
            std::move(element), std::move(reader), line);
      };
      if (auto s = withLongReader(value, make)) return s;
    }
    std::unique_ptr<Target> element(static_cast<Target*>(target.release()));
    return std::make_unique<AssignElementStmt<A, K, I>>(std::move(element),
                                                        Operand(std::move(value)), line);
  }

  template <class A, Kind K>
  static std::unique_ptr<StmtNode> elementAssignmentOf(ExprPtr& target, ExprPtr& value, int line) {
    if (auto s = elementAssignmentBy<A, K, LocalLongRead>(target, value, line)) return s;
    return elementAssignmentBy<A, K, Operand>(target, value, line);
  }

  // a(i) = value for typed one-dimensional arrays, stored in place.
  template <class A>
  static std::unique_ptr<StmtNode> elementAssignment(ExprPtr& target, ExprPtr& value, int line) {
    if (auto s = elementAssignmentOf<A, Kind::Long>(target, value, line)) return s;
    if (auto s = elementAssignmentOf<A, Kind::Integer>(target, value, line)) return s;
    return elementAssignmentOf<A, Kind::Double>(target, value, line);
  }

  // An expression that is assigned to: a variable, element, field or member.
  ExprPtr assignTarget(const ast::Expr& target) {
    if (target.kind == ast::ExprKind::Name) {
      const Symbol* sym = lookup(target.name);
      if (!sym) sym = &implicitVariable(target.name, target.suffix, target.pos);
      if (isOwnResult(target.name) && sym->what == Symbol::What::Procedure) {
        Symbol result;
        result.what = Symbol::What::Slot;
        result.index = proc_->resultSlot;
        result.type = proc_->returnType;
        return variable(result, target.pos.line);
      }
      if (sym->what == Symbol::What::Constant || sym->what == Symbol::What::Procedure) {
        fail(target.pos, "Expected variable");
      }
      return variable(*sym, target.pos.line);
    }
    if (target.kind == ast::ExprKind::Member || target.kind == ast::ExprKind::Call) {
      ExprPtr node = memberOrCall(target, MemberKind::Let);
      if (node->constant) fail(target.pos, "Assignment to constant not permitted");
      return node;
    }
    fail(target.pos, "Expected variable");
  }

  static bool isErrObject(const std::string& name) { return equalsNoCase(name, "Err"); }

  ErrProperty errProperty(const std::string& name, Pos pos) {
    if (equalsNoCase(name, "Number")) return ErrProperty::Number;
    if (equalsNoCase(name, "Description")) return ErrProperty::Description;
    if (equalsNoCase(name, "Source")) return ErrProperty::Source;
    if (equalsNoCase(name, "HelpFile")) return ErrProperty::HelpFile;
    if (equalsNoCase(name, "HelpContext")) return ErrProperty::HelpContext;
    fail(pos, "Method or data member not found: Err." + name);
  }

  // Err is the built-in object unless the program or a registration names something "Err".
  bool errIsBuiltin(const std::string& name) {
    return isErrObject(name) && !lookup(name) && !registeredName({name});
  }

  void callStatement(const ast::Stmt& s) {
    const ast::Expr& target = *s.target;
    const int line = s.pos.line;
    // Err.Raise and Err.Clear.
    const ast::Expr* callee = target.kind == ast::ExprKind::Call ? target.object.get() : &target;
    if (callee->kind == ast::ExprKind::Member && callee->object &&
        callee->object->kind == ast::ExprKind::Name && errIsBuiltin(callee->object->name)) {
      if (equalsNoCase(callee->name, "Clear")) {
        emit(std::make_unique<ErrClearStmt>(line));
        return;
      }
      if (equalsNoCase(callee->name, "Raise")) {
        if (target.kind != ast::ExprKind::Call || target.args.empty() || !target.args[0].expr) {
          fail(target.pos, "Argument not optional");
        }
        std::vector<ExprPtr> args(5);
        size_t next = 0;
        static const char* const names[] = {"Number", "Source", "Description", "HelpFile",
                                            "HelpContext"};
        for (const ast::Arg& a : target.args) {
          size_t index = next;
          if (!a.name.empty()) {
            index = 5;
            for (size_t k = 0; k < 5; ++k) {
              if (equalsNoCase(a.name, names[k])) index = k;
            }
            if (index == 5) fail(a.pos, "Named argument not found: " + a.name);
          } else {
            ++next;
          }
          if (index >= 5) fail(a.pos, "Wrong number of arguments");
          if (a.expr) args[index] = expr(*a.expr);
        }
        if (!args[0]) fail(target.pos, "Argument not optional");
        emit(std::make_unique<ErrRaiseStmt>(std::move(args), line));
        return;
      }
      fail(callee->pos, "Method or data member not found: Err." + callee->name);
    }
    ExprPtr call;
    if (target.kind == ast::ExprKind::Call) {
      call = callExpression(target, true, s.parenthesisedSingleArg);
    } else if (target.kind == ast::ExprKind::Name) {
      call = nameExpression(target, true);
    } else if (target.kind == ast::ExprKind::Member) {
      call = memberOrCall(target, MemberKind::Method);
    } else {
      fail(target.pos, "Expected procedure");
    }
    emit(std::make_unique<ExprStmt>(std::move(call), line));
  }

  // ------------------------------------------------------------------------------------------
  // Expressions.

  ExprPtr variable(const Symbol& sym, int line) {
    ExprPtr node;
    switch (sym.what) {
      case Symbol::What::Slot:
        node = makeVar(LocalAt{sym.index}, sym.type, line);
        break;
      case Symbol::What::Ref:
        node = makeVar(RefAt{sym.index}, sym.type, line);
        break;
      case Symbol::What::Global:
        node = makeVar(GlobalAt{sym.global}, sym.type, line);
        break;
      default:
        throw CompileError(line, 1, "Expected variable");
    }
    node->plainVariable = true;
    node->referencable = true;
    if (sym.type.autoNew) {
      auto wrapped = std::make_unique<AutoNewNode>(std::move(node), sym.type.className);
      wrapped->referencable = true;
      return wrapped;
    }
    return node;
  }

  template <class A>
  static ExprPtr makeVar(A at, const DeclaredType& t, int line) {
    const Kind k = t.isArray ? Kind::Variant : t.kind;
    switch (k) {
      case Kind::Boolean:
        return std::make_unique<VarNode<A, Kind::Boolean>>(t, line, at);
      case Kind::Byte:
        return std::make_unique<VarNode<A, Kind::Byte>>(t, line, at);
      case Kind::Integer:
        return std::make_unique<VarNode<A, Kind::Integer>>(t, line, at);
      case Kind::Long:
        return std::make_unique<VarNode<A, Kind::Long>>(t, line, at);
      case Kind::Single:
        return std::make_unique<VarNode<A, Kind::Single>>(t, line, at);
      case Kind::Double:
        return std::make_unique<VarNode<A, Kind::Double>>(t, line, at);
      case Kind::Date:
        return std::make_unique<VarNode<A, Kind::Date>>(t, line, at);
      case Kind::String:
        return std::make_unique<VarNode<A, Kind::String>>(t, line, at);
      default:
        return std::make_unique<VarNode<A, Kind::Variant>>(t, line, at);
    }
  }

  ExprPtr constant(Value v, int line) {
    DeclaredType t{v.kind() == Kind::Empty ? Kind::Variant : v.kind()};
    if (v.kind() == Kind::Null || v.kind() == Kind::Missing || v.kind() == Kind::Error) {
      t.kind = Kind::Variant;
    }
    return std::make_unique<ConstNode>(std::move(v), t, line);
  }

  // Folds a node whose operands are constants; an error leaves it to run time.
  ExprPtr fold(ExprPtr node, bool operandsConstant) {
    if (!operandsConstant) return node;
    try {
      Frame none{nullptr, nullptr, nullptr, nullptr};
      Value v = node->eval(none);
      auto folded = std::make_unique<ConstNode>(std::move(v), node->type, node->line);
      return folded;
    } catch (const AutomationError&) {
      return node;
    }
  }

  ExprPtr coerce(ExprPtr e, const DeclaredType& t) {
    if (!t.isArray && t.kind == Kind::Variant) return e;
    if (sameType(e->type, t) && !t.autoNew) return e;
    if (!t.isArray && !e->type.isArray && t.kind == Kind::Object && e->type.kind == Kind::Object &&
        t.className.empty()) {
      return e;
    }
    const bool wasConstant = e->constant;
    DeclaredType target = t;
    target.autoNew = false;
    target.fixedBounds.clear();
    return fold(std::make_unique<CoerceNode>(std::move(e), target), wasConstant);
  }

  ExprPtr expr(const ast::Expr& e) {
    switch (e.kind) {
      case ast::ExprKind::Literal:
        return constant(e.literal, e.pos.line);
      case ast::ExprKind::Name:
        return nameExpression(e, false);
      case ast::ExprKind::Paren: {
        ExprPtr inner = expr(*e.object);
        inner->plainVariable = false;
        inner->referencable = false;
        return inner;
      }
      case ast::ExprKind::Unary:
        return unary(e);
      case ast::ExprKind::Binary:
        return binary(e);
      case ast::ExprKind::New:
        if (!findClass(e.name)) {
          fail(e.pos, "User-defined type not defined: " + e.name);
        }
        return std::make_unique<NewNode>(e.name, e.pos.line);
      case ast::ExprKind::TypeOfIs:
        return std::make_unique<TypeOfNode>(expr(*e.object), e.name, e.pos.line);
      case ast::ExprKind::Member:
        return memberOrCall(e, MemberKind::Get);
      case ast::ExprKind::Call:
        return callExpression(e, false, false);
    }
    fail(e.pos, "Expected: expression");
  }

  bool registeredName(const std::vector<std::string>& names) const {
    if (!options_.registry || names.empty()) return false;
    return options_.registry->hasPrefixName(names[0]);
  }

  // A bare name: variable, constant, procedure call, registered object, built-in.
  ExprPtr nameExpression(const ast::Expr& e, bool asStatement) {
    const int line = e.pos.line;
    if (const Symbol* sym = lookup(e.name)) {
      switch (sym->what) {
        case Symbol::What::Constant:
          if (asStatement) fail(e.pos, "Expected procedure");
          if (sym->ambiguous) fail(e.pos, "Ambiguous name detected: " + e.name);
          return constant(sym->constant, line);
        case Symbol::What::Procedure:
          if (isOwnResult(e.name) && !asStatement) {
            Symbol result;
            result.what = Symbol::What::Slot;
            result.index = proc_->resultSlot;
            result.type = proc_->returnType;
            return variable(result, line);
          }
          if (!asStatement && !sym->procedure->isFunction) {
            fail(e.pos, "Expected function or variable");
          }
          return userCall(*sym->procedure, {}, e.pos, false);
        default:
          if (asStatement) fail(e.pos, "Expected procedure, not variable");
          return variable(*sym, line);
      }
    }
    if (registeredName({e.name})) {
      return std::make_unique<RegisteredNode>(
          std::vector<std::string>{e.name}, std::vector<LateArg>{}, false,
          asStatement ? MemberKind::Method : MemberKind::Get, line);
    }
    if (isRefusedBuiltin(e.name))
      fail(e.pos,
           e.name +
               " is not offered: programs reach the machine only through the registered objects");
    Value constantValue;
    if (findBuiltinConstant(e.name, constantValue)) {
      if (asStatement) fail(e.pos, "Expected procedure");
      return constant(constantValue, line);
    }
    if (const BuiltinInfo* b = findBuiltin(e.name)) {
      if (b->minArgs > 0) fail(e.pos, "Argument not optional");
      return std::make_unique<BuiltinNode>(b->fn, std::vector<ExprPtr>{}, DeclaredType{b->result},
                                           line);
    }
    if (isErrObject(e.name)) {
      if (asStatement) fail(e.pos, "Expected procedure");
      return std::make_unique<ErrPropertyNode>(ErrProperty::Number, line);
    }
    if (asStatement) fail(e.pos, "Sub or Function not defined: " + e.name);
    return variable(implicitVariable(e.name, e.suffix, e.pos), line);
  }

  std::vector<LateArg> lateArgs(const std::vector<ast::Arg>& args, bool valueOnly) {
    std::vector<LateArg> out;
    for (const ast::Arg& a : args) {
      LateArg la;
      la.name = a.name;
      if (a.expr) {
        la.expr = expr(*a.expr);
        if (valueOnly) la.expr->plainVariable = false;
      }
      out.push_back(std::move(la));
    }
    return out;
  }

  // The node of a With block's object, typed as the With expression.
  ExprPtr withObject(Pos pos) {
    if (withSlots_.empty()) fail(pos, "Invalid or unqualified reference");
    const auto& [slot, type] = withSlots_.back();
    auto node = std::make_unique<VarNode<LocalAt, Kind::Variant>>(type, pos.line, LocalAt{slot});
    // The slot shares the record it was given, so a ByRef argument may alias its fields.
    node->referencable = type.kind == Kind::Record;
    return node;
  }

  // a.b.c, a.b(args), .b, f(x).y ...: members and calls.
  ExprPtr memberOrCall(const ast::Expr& e, MemberKind kind) {
    if (e.kind == ast::ExprKind::Call) return callExpression(e, kind == MemberKind::Method, false);
    const int line = e.pos.line;
    // A chain of names that starts at a registered name, or at a name nothing else claims.
    std::vector<std::string> names = dottedNames(e);
    if (!names.empty() && !lookup(names[0])) {
      if (names.size() == 2) {
        if (const int32_t* value = enumMember(names[0], names[1], e.pos)) {
          return constant(Value::longValue(*value), line);
        }
      }
      if (errIsBuiltin(names[0]) && names.size() == 2) {
        return std::make_unique<ErrPropertyNode>(errProperty(names[1], e.pos), line);
      }
      if (registeredName(names) || !builtinClaims(names[0])) {
        return std::make_unique<RegisteredNode>(std::move(names), std::vector<LateArg>{}, false,
                                                kind, line);
      }
    }
    ExprPtr object = e.object ? expr(*e.object) : withObject(e.pos);
    return member(std::move(object), e.name, {}, false, kind, e.pos);
  }

  bool builtinClaims(const std::string& name) const {
    Value unused;
    return findBuiltin(name) || findBuiltinConstant(name, unused) || isErrObject(name) ||
           isRefusedBuiltin(name);
  }

  // object.name [(args)]
  ExprPtr member(ExprPtr object, const std::string& name, const std::vector<ast::Arg>* args,
                 bool valueArgs, MemberKind kind, Pos pos) {
    const int line = pos.line;
    if (object->type.kind == Kind::Record && !object->type.isArray) {
      const RecordType& record = *object->type.record;
      const int index = record.fieldIndex(name);
      if (index < 0) fail(pos, "Method or data member not found: " + name);
      const FieldDef& field = record.fields[static_cast<size_t>(index)];
      const bool referencable = object->referencable;
      auto node = std::make_unique<FieldNode>(std::move(object), index, field.type, line);
      node->referencable = referencable;
      if (!args) return node;
      if (field.type.isArray) return element(std::move(node), *args, pos);
      if (field.type.kind != Kind::Variant && field.type.kind != Kind::Object) {
        fail(pos, "Expected array");
      }
      // A Variant field holding an array, or an object's default member.
      auto indexed = std::make_unique<IndexNode>(std::move(node), lateArgs(*args, false), line);
      indexed->referencable = referencable;
      return indexed;
    }
    if (object->type.isArray ||
        (object->kind() != Kind::Object && object->kind() != Kind::Variant)) {
      fail(pos, "Invalid qualifier");
    }
    std::vector<LateArg> late = args ? lateArgs(*args, valueArgs) : std::vector<LateArg>{};
    return std::make_unique<MemberCallNode>(std::move(object), name, std::move(late), kind, line);
  }

  // An element of an array expression.
  ExprPtr element(ExprPtr array, const std::vector<ast::Arg>& args, Pos pos) {
    std::vector<ExprPtr> indices;
    for (const ast::Arg& a : args) {
      if (!a.expr || !a.name.empty()) fail(a.pos, "Expected: subscript");
      indices.push_back(coerce(expr(*a.expr), DeclaredType{Kind::Long}));
    }
    if (!array->type.fixedBounds.empty() && indices.size() != array->type.fixedBounds.size()) {
      fail(pos, "Wrong number of dimensions");
    }
    DeclaredType elementType = array->type;
    elementType.isArray = false;
    elementType.fixedBounds.clear();
    elementType.autoNew = false;
    const bool referencable = array->referencable;
    ExprPtr node;
    if (indices.size() == 1)
      node = elementOfVariable(*array, std::move(indices[0]), elementType, pos);
    if (!node) {
      node = std::make_unique<ElementNode>(std::move(array), std::move(indices), elementType,
                                           pos.line);
    }
    node->referencable = referencable;
    return node;
  }

  // a(i) of an array variable: the fast element node, or null (index left in place). A Long
  // local subscript of a whole-number or Double array is read without the Operand's switch.
  ExprPtr elementOfVariable(ExprNode& array, ExprPtr&& index, const DeclaredType& elementType,
                            Pos pos) {
    auto make = [&](auto at) -> ExprPtr {
      using A = decltype(at);
      Operand operand(std::move(index));
      const int localIndex = operand.localLongIndex();
      auto typed = [&]<Kind K>() -> ExprPtr {
        if (localIndex >= 0) {
          return std::make_unique<Element1Node<A, K, LocalLongRead>>(at, LocalLongRead{localIndex},
                                                                     elementType, pos.line);
        }
        return std::make_unique<Element1Node<A, K>>(at, std::move(operand), elementType, pos.line);
      };
      switch (elementType.kind) {
        case Kind::Long:
          return typed.template operator()<Kind::Long>();
        case Kind::Integer:
          return typed.template operator()<Kind::Integer>();
        case Kind::Double:
          return typed.template operator()<Kind::Double>();
        case Kind::Single:
          return std::make_unique<Element1Node<A, Kind::Single>>(at, std::move(operand),
                                                                 elementType, pos.line);
        case Kind::Boolean:
          return std::make_unique<Element1Node<A, Kind::Boolean>>(at, std::move(operand),
                                                                  elementType, pos.line);
        case Kind::String:
          return std::make_unique<Element1Node<A, Kind::String>>(at, std::move(operand),
                                                                 elementType, pos.line);
        default:
          return std::make_unique<Element1Node<A, Kind::Variant>>(at, std::move(operand),
                                                                  elementType, pos.line);
      }
    };
    if (auto* v = dynamic_cast<VarNode<LocalAt, Kind::Variant>*>(&array)) return make(v->at);
    if (auto* v = dynamic_cast<VarNode<RefAt, Kind::Variant>*>(&array)) return make(v->at);
    if (auto* v = dynamic_cast<VarNode<GlobalAt, Kind::Variant>*>(&array)) return make(v->at);
    return nullptr;
  }

  // callee(args): element, procedure call, built-in, member call or default member.
  ExprPtr callExpression(const ast::Expr& e, bool asStatement, bool singleParenthesised) {
    const ast::Expr& callee = *e.object;
    const int line = e.pos.line;
    if (callee.kind == ast::ExprKind::Name) {
      const Symbol* sym = lookup(callee.name);
      if (sym && sym->what == Symbol::What::Procedure) {
        return userCall(*sym->procedure, e.args, e.pos, singleParenthesised);
      }
      if (sym && sym->what == Symbol::What::Constant) fail(callee.pos, "Expected array");
      if (sym) {
        if (asStatement) fail(callee.pos, "Expected procedure, not variable");
        ExprPtr target = variable(*sym, line);
        if (sym->type.isArray) return element(std::move(target), e.args, e.pos);
        if (sym->type.kind == Kind::Variant || sym->type.kind == Kind::Object) {
          auto node = std::make_unique<IndexNode>(std::move(target), lateArgs(e.args, false), line);
          node->referencable = true;
          return node;
        }
        fail(callee.pos, "Expected array");
      }
      if (registeredName({callee.name})) {
        return std::make_unique<RegisteredNode>(
            std::vector<std::string>{callee.name}, lateArgs(e.args, singleParenthesised), true,
            asStatement ? MemberKind::Method : MemberKind::Get, line);
      }
      if (isRefusedBuiltin(callee.name)) {
        fail(callee.pos,
             callee.name +
                 " is not offered: programs reach the machine only through the registered objects");
      }
      if (const BuiltinInfo* b = findBuiltin(callee.name)) return builtinCall(*b, e.args, e.pos);
      fail(callee.pos, "Sub or Function not defined: " + callee.name);
    }
    if (callee.kind == ast::ExprKind::Member) {
      std::vector<std::string> names = dottedNames(callee);
      if (!names.empty() && !lookup(names[0]) &&
          (registeredName(names) || !builtinClaims(names[0]))) {
        return std::make_unique<RegisteredNode>(
            std::move(names), lateArgs(e.args, singleParenthesised), true,
            asStatement ? MemberKind::Method : MemberKind::Get, line);
      }
      ExprPtr object = callee.object ? expr(*callee.object) : withObject(callee.pos);
      return member(std::move(object), callee.name, &e.args, singleParenthesised,
                    asStatement ? MemberKind::Method : MemberKind::Get, callee.pos);
    }
    // f(x)(y), (expr)(i): an element or default member of a value.
    ExprPtr target = expr(callee);
    if (target->type.isArray) return element(std::move(target), e.args, e.pos);
    return std::make_unique<IndexNode>(std::move(target), lateArgs(e.args, false), line);
  }

  ExprPtr builtinCall(const BuiltinInfo& b, const std::vector<ast::Arg>& args, Pos pos) {
    const int count = static_cast<int>(args.size());
    if (count < b.minArgs || (b.maxArgs >= 0 && count > b.maxArgs)) {
      fail(pos, std::string("Wrong number of arguments: ") + b.name);
    }
    std::vector<ExprPtr> values;
    for (const ast::Arg& a : args) {
      if (!a.name.empty()) fail(a.pos, "Named arguments are not supported here");
      values.push_back(a.expr ? expr(*a.expr) : nullptr);
    }
    for (int i = 0; i < b.minArgs; ++i) {
      if (!values[static_cast<size_t>(i)]) fail(pos, "Argument not optional");
    }
    if (b.maxArgs < 0) {
      // A list of any length (Array) has no omitted items.
      for (size_t i = 0; i < values.size(); ++i) {
        if (!values[i]) fail(args[i].pos, "Expected: expression");
      }
    }
    if (equalsNoCase(b.name, "CStr")) {
      const Kind k = values[0]->kind();
      if (k == Kind::Byte || k == Kind::Integer || k == Kind::Long || k == Kind::Double) {
        return std::make_unique<NumberTextNode>(std::move(values[0]), pos.line);
      }
    }
    return std::make_unique<BuiltinNode>(b.fn, std::move(values), DeclaredType{b.result}, pos.line);
  }

  // Binds the arguments of a call to the procedure's parameters.
  ExprPtr userCall(Procedure& proc, const std::vector<ast::Arg>& args, Pos pos,
                   bool singleParenthesised) {
    const bool hasParamArray = !proc.params.empty() && proc.params.back().paramArray;
    const size_t fixedCount = proc.params.size() - (hasParamArray ? 1 : 0);
    std::vector<const ast::Arg*> bound(fixedCount, nullptr);
    std::vector<const ast::Arg*> rest;  // the arguments a ParamArray takes
    bool anyNamed = false;
    size_t positional = 0;
    for (const ast::Arg& a : args) {
      if (a.name.empty()) {
        if (anyNamed) fail(a.pos, "Expected: named argument");
        if (positional < fixedCount) {
          bound[positional++] = &a;
        } else if (hasParamArray) {
          rest.push_back(&a);
        } else {
          fail(a.pos, "Wrong number of arguments");
        }
        continue;
      }
      anyNamed = true;
      if (!rest.empty()) fail(a.pos, "Named arguments cannot follow ParamArray arguments");
      size_t k = 0;
      while (k < fixedCount && !equalsNoCase(proc.params[k].name, a.name))
        ++k;
      if (k == fixedCount) fail(a.pos, "Named argument not found: " + a.name);
      if (bound[k]) fail(a.pos, "Named argument already given: " + a.name);
      bound[k] = &a;
    }
    std::vector<ArgPlan> plans;
    for (size_t k = 0; k < fixedCount; ++k) {
      const Parameter& ps = proc.params[k];
      ArgPlan plan;
      if (!bound[k] || !bound[k]->expr) {
        if (!ps.optional) fail(bound[k] ? bound[k]->pos : pos, "Argument not optional");
        plan.mode = ArgPlan::Mode::Omitted;
        plans.push_back(std::move(plan));
        continue;
      }
      const ast::Arg& a = *bound[k];
      ExprPtr value = expr(*a.expr);
      const bool forcedValue = singleParenthesised && args.size() == 1;
      if (ps.byRef && !forcedValue && value->referencable) {
        // An element of an array held in a Variant has the type of that array, known only
        // at run time: it is always converted and written back.
        const bool runtimeTyped = dynamic_cast<const IndexNode*>(value.get()) != nullptr;
        if (sameType(value->type, ps.type) && !runtimeTyped) {
          plan.mode = ArgPlan::Mode::Reference;
          plan.expr = std::move(value);
        } else if (!value->type.autoNew) {
          // A variable, element or field of another type: converted on the way in, written
          // back on return.
          if (ps.type.isArray && !value->type.isArray && value->type.kind != Kind::Variant) {
            fail(a.pos, "ByRef argument type mismatch");
          }
          plan.mode = ArgPlan::Mode::CopyBack;
          plan.expr = std::move(value);
        } else {
          plan.mode = ArgPlan::Mode::Value;
          plan.expr = coerce(std::move(value), ps.type);
        }
      } else {
        if (ps.type.isArray && !value->type.isArray && value->type.kind != Kind::Variant) {
          fail(a.pos, "Type mismatch: array required");
        }
        plan.mode = ArgPlan::Mode::Value;
        plan.expr = coerce(std::move(value), ps.type);
      }
      if (!ps.type.isArray) plan.kind = ps.type.kind;
      plans.push_back(std::move(plan));
    }
    if (hasParamArray) {
      std::vector<ExprPtr> items;
      for (const ast::Arg* a : rest)
        items.push_back(a->expr ? expr(*a->expr) : nullptr);
      ArgPlan plan;
      plan.mode = ArgPlan::Mode::Value;
      plan.expr = std::make_unique<ParamArrayNode>(std::move(items), pos.line);
      plans.push_back(std::move(plan));
    }
    DeclaredType result = proc.isFunction ? proc.returnType : DeclaredType{Kind::Empty};
    result.fixedBounds.clear();
    return std::make_unique<UserCallNode>(&proc, std::move(plans), result, pos.line);
  }

  // ------------------------------------------------------------------------------------------
  // Operators.

  ExprPtr unary(const ast::Expr& e) {
    ExprPtr operand = expr(*e.object);
    const int line = e.pos.line;
    const bool wasConstant = operand->constant;
    const Kind k = operand->kind();
    ExprPtr node;
    if (e.unary == ast::UnaryOp::Not) {
      if (k == Kind::Boolean) {
        node = std::make_unique<BoolNot>(std::move(operand), line);
      } else if (k == Kind::Byte) {
        node = std::make_unique<WholeNot<Kind::Byte>>(std::move(operand), line);
      } else if (k == Kind::Integer) {
        node = std::make_unique<WholeNot<Kind::Integer>>(std::move(operand), line);
      } else if (k == Kind::Long || k == Kind::Single || k == Kind::Double) {
        node = std::make_unique<WholeNot<Kind::Long>>(std::move(operand), line);
      } else {
        node = std::make_unique<DynUnary>(true, std::move(operand), line);
      }
    } else {
      if (k == Kind::Byte || k == Kind::Boolean || k == Kind::Integer) {
        node = std::make_unique<WholeNegate<Kind::Integer>>(std::move(operand), line);
      } else if (k == Kind::Long) {
        node = std::make_unique<WholeNegate<Kind::Long>>(std::move(operand), line);
      } else if (k == Kind::Single) {
        node = std::make_unique<FloatNegate<Kind::Single>>(std::move(operand), line);
      } else if (k == Kind::Double) {
        node = std::make_unique<FloatNegate<Kind::Double>>(std::move(operand), line);
      } else {
        node = std::make_unique<DynUnary>(false, std::move(operand), line);
      }
    }
    return fold(std::move(node), wasConstant);
  }

  // Flattens a & b & c into its parts.
  void concatParts(const ast::Expr& e, std::vector<ExprPtr>& parts) {
    if (e.kind == ast::ExprKind::Binary && e.binary == BinOp::Concat) {
      concatParts(*e.object, parts);
      concatParts(*e.right, parts);
      return;
    }
    parts.push_back(expr(e));
  }

  // A node of the operator template whose right operand is held as a number when constant.
  template <template <BinOp, Kind, bool, class...> class Node, BinOp Op, Kind R>
  static ExprPtr withRight(ExprPtr l, ExprPtr r, int line) {
    if (isNumericConstant(*r))
      return std::make_unique<Node<Op, R, true>>(std::move(l), std::move(r), line);
    return std::make_unique<Node<Op, R, false>>(std::move(l), std::move(r), line);
  }

  template <BinOp Op>
  static ExprPtr wholeArith(Kind r, ExprPtr l, ExprPtr rr, int line) {
    switch (r) {
      case Kind::Byte:
        return withRight<WholeArith, Op, Kind::Byte>(std::move(l), std::move(rr), line);
      case Kind::Integer:
        return withRight<WholeArith, Op, Kind::Integer>(std::move(l), std::move(rr), line);
      default:
        return withRight<WholeArith, Op, Kind::Long>(std::move(l), std::move(rr), line);
    }
  }

  // x op c in Double, where x is a Long local or (a Long local) Mod c2: the left operand read
  // without the Operand's switch. Null for any other operands.
  template <BinOp Op>
  static ExprPtr floatArithOfWhole(ExprPtr& l, ExprPtr& rr, int line) {
    if (!isNumericConstant(*rr)) return nullptr;
    if (auto* v = dynamic_cast<VarNode<LocalAt, Kind::Long>*>(l.get())) {
      return std::make_unique<FloatArith<Op, Kind::Double, true, LocalLongRead>>(
          LocalLongRead{v->at.index}, RightOperand<true>(std::move(rr)), line);
    }
    if (auto* m = dynamic_cast<RemainderOfLocal::Node*>(l.get())) {
      l.release();
      return std::make_unique<FloatArith<Op, Kind::Double, true, RemainderOfLocal>>(
          RemainderOfLocal(std::unique_ptr<RemainderOfLocal::Node>(m)),
          RightOperand<true>(std::move(rr)), line);
    }
    return nullptr;
  }

  template <BinOp Op>
  static ExprPtr floatArith(Kind r, ExprPtr l, ExprPtr rr, int line) {
    if (r == Kind::Single)
      return withRight<FloatArith, Op, Kind::Single>(std::move(l), std::move(rr), line);
    if (auto node = floatArithOfWhole<Op>(l, rr, line)) return node;
    return withRight<FloatArith, Op, Kind::Double>(std::move(l), std::move(rr), line);
  }

  template <BinOp Op>
  static ExprPtr wholeDivMod(Kind r, ExprPtr l, ExprPtr rr, int line) {
    if (r == Kind::Long && isNumericConstant(*rr)) {
      // A Long local \ or Mod a constant (i Mod 7): the local read in place.
      if (auto* v = dynamic_cast<VarNode<LocalAt, Kind::Long>*>(l.get())) {
        return std::make_unique<WholeDivMod<Op, Kind::Long, true, LocalLongRead>>(
            LocalLongRead{v->at.index}, RightOperand<true>(std::move(rr)), line);
      }
    }
    switch (r) {
      case Kind::Byte:
        return withRight<WholeDivMod, Op, Kind::Byte>(std::move(l), std::move(rr), line);
      case Kind::Integer:
        return withRight<WholeDivMod, Op, Kind::Integer>(std::move(l), std::move(rr), line);
      default:
        return withRight<WholeDivMod, Op, Kind::Long>(std::move(l), std::move(rr), line);
    }
  }

  template <BinOp Op>
  static ExprPtr wholeLogic(Kind r, ExprPtr l, ExprPtr rr, int line) {
    switch (r) {
      case Kind::Byte:
        return std::make_unique<WholeLogic<Op, Kind::Byte>>(std::move(l), std::move(rr), line);
      case Kind::Integer:
        return std::make_unique<WholeLogic<Op, Kind::Integer>>(std::move(l), std::move(rr), line);
      default:
        return std::make_unique<WholeLogic<Op, Kind::Long>>(std::move(l), std::move(rr), line);
    }
  }

  template <BinOp Op>
  ExprPtr comparison(ExprPtr l, ExprPtr r, int line) {
    const Kind a = l->kind(), b = r->kind();
    const bool wholeA = isWholeKind(a), wholeB = isWholeKind(b);
    const bool numA = isNumericStatic(a) || a == Kind::Date;
    const bool numB = isNumericStatic(b) || b == Kind::Date;
    const bool rc = isNumericConstant(*r);
    if (wholeA && wholeB) {
      if (rc)
        return std::make_unique<NumericCompare<Op, false, true>>(std::move(l), std::move(r), line);
      return std::make_unique<NumericCompare<Op, false, false>>(std::move(l), std::move(r), line);
    }
    if ((numA && numB) || (numA && b == Kind::String) || (a == Kind::String && numB)) {
      if (rc)
        return std::make_unique<NumericCompare<Op, true, true>>(std::move(l), std::move(r), line);
      return std::make_unique<NumericCompare<Op, true, false>>(std::move(l), std::move(r), line);
    }
    if (a == Kind::String && b == Kind::String) {
      return std::make_unique<TextCompare<Op>>(std::move(l), std::move(r), module_.optionCompare,
                                               line);
    }
    if (a == Kind::Array || b == Kind::Array || a == Kind::Record || b == Kind::Record ||
        a == Kind::Object || b == Kind::Object) {
      throw CompileError(line, 1, "Type mismatch");
    }
    return std::make_unique<CompareNode>(Op, std::move(l), std::move(r), module_.optionCompare,
                                         line);
  }

  ExprPtr binary(const ast::Expr& e) {
    const int line = e.pos.line;
    if (e.binary == BinOp::Concat) {
      std::vector<ExprPtr> parts;
      concatParts(e, parts);
      bool allConstant = true, anyTyped = false;
      for (const ExprPtr& p : parts) {
        allConstant = allConstant && p->constant;
        anyTyped = anyTyped || (p->kind() != Kind::Variant);
      }
      return fold(std::make_unique<ConcatNode>(std::move(parts), !anyTyped, line), allConstant);
    }
    ExprPtr l = expr(*e.object);
    ExprPtr r = expr(*e.right);
    const bool allConstant = l->constant && r->constant;
    const Kind a = l->kind(), b = r->kind();
    const bool numA = isNumericStatic(a), numB = isNumericStatic(b);
    const BinOp op = e.binary;
    ExprPtr node;
    switch (op) {
      case BinOp::Add:
      case BinOp::Sub:
      case BinOp::Mul: {
        if (op == BinOp::Add && a == Kind::String && b == Kind::String) {
          std::vector<ExprPtr> parts;
          parts.push_back(std::move(l));
          parts.push_back(std::move(r));
          node = std::make_unique<ConcatNode>(std::move(parts), false, line);
          break;
        }
        if ((numA || a == Kind::String) && (numB || b == Kind::String) && (numA || numB)) {
          const Kind ka = a == Kind::String ? Kind::Double : a;
          const Kind kb = b == Kind::String ? Kind::Double : b;
          const Kind rk = arithmeticKind(op, ka, kb);
          if (isWholeKind(rk)) {
            node = op == BinOp::Add ? wholeArith<BinOp::Add>(rk, std::move(l), std::move(r), line)
                   : op == BinOp::Sub
                       ? wholeArith<BinOp::Sub>(rk, std::move(l), std::move(r), line)
                       : wholeArith<BinOp::Mul>(rk, std::move(l), std::move(r), line);
          } else {
            node = op == BinOp::Add ? floatArith<BinOp::Add>(rk, std::move(l), std::move(r), line)
                   : op == BinOp::Sub
                       ? floatArith<BinOp::Sub>(rk, std::move(l), std::move(r), line)
                       : floatArith<BinOp::Mul>(rk, std::move(l), std::move(r), line);
          }
          break;
        }
        node = dynamic(op, std::move(l), std::move(r), DeclaredType{Kind::Variant}, line);
        break;
      }
      case BinOp::Div:
        if (numA && numB) {
          node = floatArith<BinOp::Div>(divisionKind(a, b), std::move(l), std::move(r), line);
        } else {
          node = dynamic(op, std::move(l), std::move(r), DeclaredType{Kind::Variant}, line);
        }
        break;
      case BinOp::IntDiv:
      case BinOp::Mod:
        if (numA && numB) {
          const Kind rk = integerOpKind(a, b);
          node = op == BinOp::IntDiv
                     ? wholeDivMod<BinOp::IntDiv>(rk, std::move(l), std::move(r), line)
                     : wholeDivMod<BinOp::Mod>(rk, std::move(l), std::move(r), line);
        } else {
          node = dynamic(op, std::move(l), std::move(r), DeclaredType{Kind::Variant}, line);
        }
        break;
      case BinOp::Pow:
        if ((numA || a == Kind::String) && (numB || b == Kind::String)) {
          node = std::make_unique<PowNode>(std::move(l), std::move(r), line);
        } else {
          node = dynamic(op, std::move(l), std::move(r), DeclaredType{Kind::Variant}, line);
        }
        break;
      case BinOp::Eq:
        node = comparison<BinOp::Eq>(std::move(l), std::move(r), line);
        break;
      case BinOp::Ne:
        node = comparison<BinOp::Ne>(std::move(l), std::move(r), line);
        break;
      case BinOp::Lt:
        node = comparison<BinOp::Lt>(std::move(l), std::move(r), line);
        break;
      case BinOp::Gt:
        node = comparison<BinOp::Gt>(std::move(l), std::move(r), line);
        break;
      case BinOp::Le:
        node = comparison<BinOp::Le>(std::move(l), std::move(r), line);
        break;
      case BinOp::Ge:
        node = comparison<BinOp::Ge>(std::move(l), std::move(r), line);
        break;
      case BinOp::Like:
        node = dynamic(op, std::move(l), std::move(r), DeclaredType{Kind::Variant}, line);
        break;
      case BinOp::Is:
        if ((a != Kind::Object && a != Kind::Variant) ||
            (b != Kind::Object && b != Kind::Variant)) {
          fail(e.pos, "Type mismatch: Is compares objects");
        }
        node = dynamic(op, std::move(l), std::move(r), DeclaredType{Kind::Boolean}, line);
        break;
      case BinOp::And:
      case BinOp::Or:
      case BinOp::Xor:
      case BinOp::Eqv:
      case BinOp::Imp:
        node = logical(op, std::move(l), std::move(r), line);
        break;
      default:
        fail(e.pos, "Syntax error");
    }
    return fold(std::move(node), allConstant);
  }

  ExprPtr dynamic(BinOp op, ExprPtr l, ExprPtr r, DeclaredType result, int line) {
    const Kind a = l->kind(), b = r->kind();
    if (a == Kind::Array || b == Kind::Array || a == Kind::Record || b == Kind::Record) {
      if (op != BinOp::Is) throw CompileError(line, 1, "Type mismatch");
    }
    return std::make_unique<DynBinary>(op, std::move(l), std::move(r), module_.optionCompare,
                                       std::move(result), line);
  }

  ExprPtr logical(BinOp op, ExprPtr l, ExprPtr r, int line) {
    const Kind a = l->kind(), b = r->kind();
    if (a == Kind::Boolean && b == Kind::Boolean) {
      switch (op) {
        case BinOp::And:
          return std::make_unique<BoolLogic<BinOp::And>>(std::move(l), std::move(r), line);
        case BinOp::Or:
          return std::make_unique<BoolLogic<BinOp::Or>>(std::move(l), std::move(r), line);
        case BinOp::Xor:
          return std::make_unique<BoolLogic<BinOp::Xor>>(std::move(l), std::move(r), line);
        case BinOp::Eqv:
          return std::make_unique<BoolLogic<BinOp::Eqv>>(std::move(l), std::move(r), line);
        default:
          return std::make_unique<BoolLogic<BinOp::Imp>>(std::move(l), std::move(r), line);
      }
    }
    if (isNumericStatic(a) && isNumericStatic(b)) {
      const Kind rk = integerOpKind(a, b);
      switch (op) {
        case BinOp::And:
          return wholeLogic<BinOp::And>(rk, std::move(l), std::move(r), line);
        case BinOp::Or:
          return wholeLogic<BinOp::Or>(rk, std::move(l), std::move(r), line);
        case BinOp::Xor:
          return wholeLogic<BinOp::Xor>(rk, std::move(l), std::move(r), line);
        case BinOp::Eqv:
          return wholeLogic<BinOp::Eqv>(rk, std::move(l), std::move(r), line);
        default:
          return wholeLogic<BinOp::Imp>(rk, std::move(l), std::move(r), line);
      }
    }
    return dynamic(op, std::move(l), std::move(r), DeclaredType{Kind::Variant}, line);
  }

  const ast::Module& module_;
  const CompileOptions& options_;
  std::unique_ptr<Program> program_;
  std::unordered_map<std::string, std::pair<RecordType*, const ast::TypeDef*>, NoCaseHash,
                     NoCaseEqual>
      records_;
  std::unordered_map<std::string, std::unordered_map<std::string, int32_t, NoCaseHash, NoCaseEqual>,
                     NoCaseHash, NoCaseEqual>
      enums_;
  SymbolTable moduleSymbols_;
  // The procedure being compiled.
  Procedure* proc_ = nullptr;
  const ast::Procedure* procSyntax_ = nullptr;
  std::vector<StmtPtr>* code_ = nullptr;
  SymbolTable locals_;
  std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> labels_;
  std::vector<Fixup> fixups_;
  std::vector<Loop> loops_;
  std::vector<std::pair<int, DeclaredType>> withSlots_;
};

}  // namespace

std::unique_ptr<Program> compileProgram(const ast::Module& module, const CompileOptions& options) {
  return Compiler(module, options).run();
}

}  // namespace tavlo::basic
