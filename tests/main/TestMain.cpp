// The main of an executable that holds several tests: runs exactly one of them, as if it were an
// executable of its own.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace test {

using TestMain = int (*)(int argc, char** argv);

namespace {

std::map<std::string, TestMain>& registry()
{
    static std::map<std::string, TestMain> tests;
    return tests;
}

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

bool registerTestMain(const char* sourceFile, TestMain main)
{
    const std::string name = baseName(sourceFile);
    if (!registry().emplace(name, main).second) {
        // Two sources of one name in one executable: which one runs would depend on link order.
        std::fprintf(stderr, "two tests named %s in one executable\n", name.c_str());
        std::abort();
    }
    return true;
}

} // namespace test

int main(int argc, char** argv)
{
    const auto& tests = test::registry();
    const std::string self = argc > 0 ? argv[0] : "";
    std::string name = test::baseName(self);
    int first = 1;
    if (argc > 1 && tests.count(argv[1])) {
        name = argv[1];
        first = 2;
    }
    const auto found = tests.find(name);
    if (found == tests.end()) {
        std::fprintf(stderr, "usage: %s TEST [Qt Test arguments]\ntests:\n", self.c_str());
        for (const auto& [test, main] : tests)
            std::fprintf(stderr, "  %s\n", test.c_str());
        return 2;
    }
    // argv[0] names the test, as it did when each test was its own executable: Qt takes the
    // application name (and with it settings and cache paths) from it.
    const auto slash = self.find_last_of('/');
    std::string path = (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + name;
    std::vector<char*> args{path.data()};
    for (int i = first; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    return found->second(int(args.size()) - 1, args.data());
}
