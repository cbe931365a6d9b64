// Java starts per run on a machine with five runtimes registered as their
// installers do (Oracle's Java 8 runtime in the JavaSoft key of old runtimes,
// Oracle's JDKs 9 and 17 in the key of new ones, Adoptium's 11 and
// Microsoft's 21 in their own roots), for each range of a table: the test
// runs of the lookup of old runtimes, those of the search of today's
// runtimes, and the floor, one test run beyond the old lookup's own when a
// runtime of today fits.
//
//   bench_testruns <fakejvm>
//
// Prints "testruns <range> <old lookup's> <beyond> <floor beyond>" per range.
#include <filesystem>

#include "BenchSupport.h"
#include "jvm/JvmRegistryLookup.h"
#include "jvm/VersionRange.h"
#include "base/Text.h"

namespace fs = std::filesystem;

namespace {

struct Runtime {
    const char* id;
    const char* version;
};
const Runtime Runtimes[] = {
    {"1.8", "1.8.0_391"}, {"9", "9.0.4"}, {"11", "11.0.21"}, {"17", "17.0.9"}, {"21", "21.0.1"}};

struct Range {
    const char* name;
    const char* required;
    const char* min;
    const char* max;
    bool todaysFits;  // a runtime of today fits, the Java 8 one does not
};
const Range Ranges[] = {
    {"17-17", "", "17", "17", true},   {"11-11", "", "11", "11", true},
    {"9-9", "", "9", "9", true},       {"9-11", "", "9", "11", true},
    {"11-", "", "11", "", true},       {"required-17", "17", "", "", true},
    {"12-16", "", "12", "16", false},  {"1.8-1.8", "", "1.8", "1.8", false},
};

std::string section(const std::string& key) { return "\n[HKEY_LOCAL_MACHINE\\" + key + "]\n"; }
std::string value(const std::string& name, const std::string& text) {
    return "\"" + name + "\"=\"" + text + "\"\n";
}

size_t testRuns(const std::string& bin) {
    std::istringstream runs(bench::readFile(bin + "/fakejvm.testruns"));
    size_t count = 0;
    for (std::string line; std::getline(runs, line);) count += line.rfind("test ", 0) == 0;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) bench::fail("usage: bench_testruns <fakejvm>");
    std::string fakeJvm = fs::absolute(argv[1]).string();
    std::string root = fs::temp_directory_path().string() + "/pnd-bench-testruns-" + std::to_string(getpid());
    fs::remove_all(root);
    fs::create_directories(root + "/set");
    for (const Runtime& r : Runtimes) {
        std::string bin = root + "/rt/" + r.id + "/bin";
        fs::create_directories(bin);
        fs::copy_file(fakeJvm, bin + "/java.exe");
        bench::writeFile(bin + "/fakejvm.version", std::string(r.version) + "\n");
        bench::writeFile(root + "/rt/" + r.id + "/release",
                         std::string("JAVA_VERSION=\"") + r.version + "\"\n");
    }
    auto home = [&](const char* id) { return root + "/rt/" + id; };
    const std::string jre = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
    std::string registry = "REGEDIT4\n" + section(jre) + value("CurrentVersion", "1.8");
    for (const char* family : {"1.8", "1.8.0_391"})
        registry += section(jre + "\\" + family) + value("JavaHome", home("1.8")) +
                    value("MicroVersion", "0");
    registry += section("SOFTWARE\\JavaSoft\\JDK") + value("CurrentVersion", "17.0.9");
    registry += section("SOFTWARE\\JavaSoft\\JDK\\9.0.4") + value("JavaHome", home("9"));
    registry += section("SOFTWARE\\JavaSoft\\JDK\\17.0.9") + value("JavaHome", home("17"));
    registry += section("SOFTWARE\\Eclipse Adoptium\\JDK\\11.0.21.9\\hotspot\\MSI") +
                value("Path", home("11"));
    registry += section("SOFTWARE\\Microsoft\\JDK\\21.0.1.12\\hotspot\\MSI") + value("Path", home("21"));
    // REGEDIT4 escapes backslashes and quotes in values only; the homes have neither.
    bench::writeFile(root + "/registry.reg", registry);
    setenv("PND_HOST_REGISTRY", (root + "/registry.reg").c_str(), 1);
    setenv("PND_HOST_BOXES", (root + "/boxes.txt").c_str(), 1);
    unsetenv("JAVA_HOME");
    if (chdir((root + "/set").c_str()) != 0) bench::fail("cannot enter the set");
    bench::writeFile("TestJvm.class", "placeholder class");
    std::string windows = root + "/windows";

    for (const Range& range : Ranges) {
        for (const Runtime& r : Runtimes) fs::remove(home(r.id) + "/bin/fakejvm.testruns");
        pnd::PathText commandName("java.exe");
        pnd::PathText found;
        bool result;
        {
            pnd::JvmRegistryLookup lookup;
            result = lookup.search(windows.c_str(),
                                   pnd::VersionRange(range.required, range.min, range.max), "JRE",
                                   commandName, found);
        }
        size_t old = testRuns(home("1.8") + "/bin");
        size_t beyond = 0;
        for (const Runtime& r : Runtimes)
            if (std::string(r.id) != "1.8") beyond += testRuns(home(r.id) + "/bin");
        printf("testruns %s %zu %zu %d %s\n", range.name, old, beyond, range.todaysFits ? 1 : 0,
               result ? "found" : "none");
    }
    fs::remove_all(root);
    return 0;
}
