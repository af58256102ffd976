// Loading a library from the test program's folder and looking up its exports.
#include "testsupport/library_beside_test.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace tavlo::testing {

// Files are found relative to the folder of the running executable, taken from /proc/self/exe, so
// the working directory does not matter; the constructor opens the library there and symbol()
// looks names up through that handle.
std::string LibraryBesideTest::pathOf(const std::string& fileName) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / fileName).string();
}

LibraryBesideTest::LibraryBesideTest(const std::string& fileName, std::string what)
    : what_(std::move(what)), handle_(::dlopen(pathOf(fileName).c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) throw std::runtime_error("cannot load " + what_ + ": " + ::dlerror());
}

// Functions obtained from the object must not be called after this, as the library may be
// unloaded.
LibraryBesideTest::~LibraryBesideTest() {
  ::dlclose(handle_);
}

void* LibraryBesideTest::symbol(const char* name) const {
  void* f = ::dlsym(handle_, name);
  if (!f) throw std::runtime_error(what_ + " lacks " + name);
  return f;
}

}  // namespace tavlo::testing
