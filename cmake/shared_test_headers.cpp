// The unit through which the build makes the precompiled headers that the test programs share
// (cmake/TavloPrecompiledHeaders.cmake). It holds no code of its own.
