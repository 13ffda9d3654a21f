#pragma once
// The test files linked into one test executable, by name (see TestRunner.h); plain C++.

namespace hc::testrunner {

using Main = int (*)(int argc, char* argv[]);

// Registers the main of the test file whose path is `file` under the file's name (no folder, no
// extension). Returns true.
bool add(const char* file, Main main);

} // namespace hc::testrunner
