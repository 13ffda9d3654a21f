// The main of every test executable: picks the registered test file to run (see TestRunner.h) and
// runs it with the remaining arguments.
#include "TestRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The environment variable naming the test being run, so that a test that starts its own
// executable again (a child process running one test function) reaches the same test.
constexpr const char* kCurrentTest = "HC_TEST_NAME";

std::map<std::string, hc::testrunner::Main>& registry()
{
    static std::map<std::string, hc::testrunner::Main> tests;
    return tests;
}

std::string baseName(const char* path)
{
    std::string name(path);
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const auto dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

namespace hc::testrunner {

bool add(const char* file, Main main)
{
    const auto [it, added] = registry().emplace(baseName(file), main);
    if (!added) {
        std::fprintf(stderr, "two test files named %s in one test executable\n", it->first.c_str());
        std::abort();
    }
    return true;
}

} // namespace hc::testrunner

int main(int argc, char* argv[])
{
    const auto& tests = registry();
    auto chosen = tests.end();
    std::vector<char*> args(argv, argv + argc);
    if (argc > 1 && (chosen = tests.find(argv[1])) != tests.end()) {
        args.erase(args.begin() + 1);
    } else if (const char* current = std::getenv(kCurrentTest)) {
        chosen = tests.find(current);
    }
    if (chosen == tests.end() && tests.size() == 1)
        chosen = tests.begin();
    if (chosen == tests.end()) {
        std::fprintf(stderr, "usage: %s TEST [QTest arguments]\ntests:\n", argc > 0 ? argv[0] : "tests");
        for (const auto& test : tests)
            std::fprintf(stderr, "  %s\n", test.first.c_str());
        return 2;
    }
    setenv(kCurrentTest, chosen->first.c_str(), 1);
    // The files a test makes get the usual modes (0644, 0755), whatever the caller's umask: the app
    // refuses configuration files that group or others may write.
    ::umask(022);

    // The test sees its own name as the program name (the application name derives from it), in
    // the executable's folder.
    if (args.empty())
        args.push_back(nullptr);
    std::string program = argc > 0 ? argv[0] : "";
    const auto slash = program.find_last_of('/');
    program = (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + chosen->first;
    args[0] = program.data();
    args.push_back(nullptr);
    return chosen->second(int(args.size()) - 1, args.data());
}
