// A shared library in the test program's folder, loaded with dlopen for the life of the object,
// its exports looked up by name: the tests' handles on the simulated driver libraries reach the
// very copy that the code under test loads from the same file.
#pragma once

#include <string>

namespace tavlo::testing {

class LibraryBesideTest {
 public:
  // Loads the file `fileName` of the test program's folder; `what` names the library in the
  // errors thrown ("the simulated HEI library"). Throws std::runtime_error when it cannot load.
  LibraryBesideTest(const std::string& fileName, std::string what);
  ~LibraryBesideTest();
  LibraryBesideTest(const LibraryBesideTest&) = delete;
  LibraryBesideTest& operator=(const LibraryBesideTest&) = delete;

  // The path of `fileName` in the test program's folder.
  static std::string pathOf(const std::string& fileName);

  // The export `name` as a function of type Fn; throws std::runtime_error when the library
  // lacks it.
  template <class Fn>
  Fn function(const char* name) const {
    return reinterpret_cast<Fn>(symbol(name));
  }

 private:
  void* symbol(const char* name) const;

  std::string what_;
  void* handle_;
};

}  // namespace tavlo::testing
