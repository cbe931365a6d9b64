// The registry lookup over a host registry that holds every family from 0.0
// to 1.5 under each of the three JavaSoft base keys, none with a JVM in its
// home, so that one lookup walks all of them (and reads the registry file at
// every key it opens, as the host registry does).
//
//   bench_lookup <repetitions>
#include <filesystem>

#include "BenchSupport.h"
#include "jvm/JvmRegistryLookup.h"
#include "jvm/VersionRange.h"
#include "base/Text.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) bench::fail("usage: bench_lookup <repetitions>");
    int repetitions = atoi(argv[1]);
    std::string root = fs::temp_directory_path().string() + "/pnd-bench-lookup-" + std::to_string(getpid());
    fs::remove_all(root);
    fs::create_directories(root + "/set");
    fs::create_directories(root + "/windows");
    std::string registry = "REGEDIT4\n";
    int families = 0;
    for (const char* base : {"Java Runtime Environment", "Java Development Kit", "Java Plugin"}) {
        for (int major = 0; major <= 1; ++major)
            for (int minor = 0; minor <= (major ? 5 : 9); ++minor) {
                std::string family = std::to_string(major) + "." + std::to_string(minor);
                registry += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\" + std::string(base) + "\\" +
                            family + "]\n\"JavaHome\"=\"" + root + "/jvm-" + family +
                            "\"\n\"MicroVersion\"=\"0\"\n";
                ++families;
            }
    }
    bench::writeFile(root + "/registry.reg", registry);
    setenv("PND_HOST_REGISTRY", (root + "/registry.reg").c_str(), 1);
    setenv("PND_HOST_BOXES", (root + "/boxes.txt").c_str(), 1);
    if (chdir((root + "/set").c_str()) != 0) bench::fail("cannot enter the set");
    bench::writeFile("TestJvm.class", "placeholder class");
    std::string windows = root + "/windows";

    std::vector<double> times;
    for (int r = 0; r < repetitions; ++r) {
        pnd::PathText commandName("java.exe");
        pnd::PathText found;
        pnd::JvmRegistryLookup lookup;
        double t = bench::nowSeconds();
        bool result = lookup.lookupAll(windows.c_str(), pnd::VersionRange("", "0.0", ""), "JRE", commandName, found);
        times.push_back(bench::nowSeconds() - t);
        if (result) bench::fail("the lookup found a JVM where none is");
    }
    if (fs::exists(root + "/boxes.txt")) bench::fail("the lookup showed a box");
    printf("lookup_families %d\n", families);
    printf("lookup_registry_bytes %zu\n", registry.size());
    printf("lookup_us %.1f\n", bench::median(times) * 1e6);
    fs::remove_all(root);
    return 0;
}
