// The seams of foundation/ (library_links.h), answered from the running library: its log,
// folders, clock, flags, Utils, the chain's motor count, and the geometry members of Utils.
#include "library/foundation/library_links.h"

#include "library/context/library.h"
#include "library/foundation/hidden_host.h"
#include "library/foundation/utils.h"
#include "library/model/geometry_members.h"
#include "library/motion/linear_slides.h"

namespace korrin {

// Text, source and code go to LogMessage with the level last. The message is dropped silently when
// no library runs or its log does not exist, so code may log at any moment of start or shutdown.
void logMessage(const std::string& message, int16_t source, const std::string& code,
                int16_t level) {
  if (Library* library = Library::running(); library && library->log())
    library->log()->LogMessage(message, source, code, level);
}

// Takes the level first and goes to the log's write, so it carries no source or code.
void logMessage(int16_t level, std::string_view message) {
  if (Library* library = Library::running(); library && library->log())
    library->log()->write(level, message);
}

void logFromPeer(int16_t level, std::string_view kind, std::string_view peer,
                 std::string_view message) {
  if (Library* library = Library::running(); library && library->log())
    library->log()->writeFromPeer(level, kind, peer, message);
}

// False without a log, which lets callers such as motion_log::developerEnabled skip the message
// altogether.
bool doLogMessage(int16_t level) {
  Library* library = Library::running();
  return library && library->log() && library->log()->doLogMessage(level);
}

LibraryFolders libraryFolders() {
  const Library* library = Library::running();
  return library ? library->folders() : LibraryFolders::below(defaultProgramFolder());
}

QDateTime libraryNow() {
  const Library* library = Library::running();
  return library ? library->now() : QDateTime::currentDateTime();
}

// Null when no library runs, so callers must test the pointer before they read or set a flag.
LibraryFlags* libraryFlags() {
  Library* library = Library::running();
  return library ? &library->flags() : nullptr;
}

// The fallback is built on the first call that needs it and then kept, so the returned reference
// never points at a temporary.
const Utils& libraryUtils() {
  if (const Library* library = Library::running(); library && library->utils())
    return *library->utils();
  static const Utils own;
  return own;
}

// Compares whole names, case included: "frmInvisible" passes over slots 0 and 1 and matches slot
// 2. An unknown name gives null, just as a missing library does.
std::shared_ptr<HiddenHost> libraryHiddenHost(std::string_view name) {
  const Library* library = Library::running();
  if (!library) return nullptr;
  // The cast relies on the slots running from 0 without gaps; a new host needs its enumerator, its
  // name and a higher kHiddenHostCount together.
  for (size_t host = 0; host < kHiddenHostCount; ++host) {
    const auto slot = static_cast<HiddenHostSlot>(host);
    if (hiddenHostName(slot) == name) return library->hiddenHost(slot);
  }
  return nullptr;
}

int32_t libraryRandom(int32_t low, int32_t high) {
  if (const Library* library = Library::running(); library && library->utils())
    return library->utils()->random(low, high);
  // Static, so that successive draws come from one object instead of a new one each time; it is
  // separate from the fallback in libraryUtils.
  static Utils own;
  return own.random(low, high);
}

// 0 can mean an empty chain, no slides or no library; callers cannot tell these apart.
int32_t chainMotorCount() {
  const Library* library = Library::running();
  return library && library->linearSlides() ? library->linearSlides()->motors()->count() : 0;
}

tavlo::ClassInfo withUtilsMembersOfHigherParts(tavlo::ClassInfo own) {
  return withGeometryMembers(std::move(own));
}

}  // namespace korrin
