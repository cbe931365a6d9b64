// The launcher's own cost: complete runs of the host launcher on a set whose
// registered JVM is the stand-in (test-class run, then the installer), against
// starting the stand-in directly with the same two command lines, and against
// the floor: a small C program (bench_floor) that makes the same two starts
// and waits, so that it pays a process start of its own as the launcher does.
// All are measured alternately in one run so that machine load hits them alike.
//
//   bench_run <launcher> <fakejvm> <floor> <repetitions> [<launcher> ...]
//
// Prints "name median_ms" lines for the bare starts, the floor and each
// launcher given, the median of the runs' ratios of the first launcher to the
// floor, the peak resident memory of the launcher and its starts beside the
// floor's, and of the launcher's process alone beside the floor's alone.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "BenchSupport.h"

namespace fs = std::filesystem;

namespace {

const char* const Control =
    "jvmName=JRE\n"
    "jvmCommandName=java.exe\n"
    "jvmMinVersion=1.2\n"
    "jvmMaxVersion=1.3\n"
    "jvmVersion=1.2.2\n"
    "jvmClasspathSwitch=-cp\n"
    "loaderClasspath=install.jar\n"
    "loaderJavaCommand=SampleInstaller\n";

struct Fixture {
    std::string set;
    std::string bin;
};

Fixture layFixture(const std::string& root, const std::string& fakeJvm) {
    Fixture f;
    fs::remove_all(root);
    f.set = root + "/set";
    f.bin = f.set + "/jre/bin";
    fs::create_directories(f.bin);
    for (const char* name : {"java.exe", "javaw.exe"})
        fs::copy_file(fakeJvm, f.bin + "/" + name, fs::copy_options::overwrite_existing);
    bench::writeFile(f.bin + "/fakejvm.version", "1.2.2\n");
    bench::writeFile(f.set + "/pnd.control", Control);
    bench::writeFile(f.set + "/TestJvm.class", "placeholder class");
    bench::writeFile(f.set + "/install.jar", "placeholder jar");
    // Key names in brackets are not escaped in the REGEDIT4 format.
    std::string plainKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment";
    bench::writeFile(root + "/registry.reg",
                     "REGEDIT4\n\n[" + plainKey + "]\n\"CurrentVersion\"=\"1.2\"\n\n[" + plainKey +
                         "\\1.2]\n\"JavaHome\"=\"" + f.set + "/jre\"\n\"MicroVersion\"=\"2\"\n");
    setenv("PND_HOST_REGISTRY", (root + "/registry.reg").c_str(), 1);
    setenv("PND_HOST_BOXES", (root + "/boxes.txt").c_str(), 1);
    return f;
}

void clearRecords(const Fixture& f) {
    fs::remove(f.bin + "/fakejvm.record");
    fs::remove(f.bin + "/fakejvm.testruns");
    fs::remove(f.set + "/jvmGood.txt");
}

// The command lines and directories of the stand-in's starts in one run.
struct Start {
    std::vector<std::string> argv;
    std::string directory;
};

std::vector<Start> recordedStarts(const Fixture& f) {
    std::vector<Start> starts;
    std::istringstream tests(bench::readFile(f.bin + "/fakejvm.testruns"));
    std::string line;
    while (std::getline(tests, line))
        if (line.rfind("test ", 0) == 0) {
            starts.push_back({bench::words(line.substr(5)), f.set});
            if (starts.back().argv[0].find('/') == std::string::npos)
                starts.back().argv[0] = f.bin + "/" + starts.back().argv[0];
        }
    std::istringstream record(bench::readFile(f.bin + "/fakejvm.record"));
    Start start;
    while (std::getline(record, line)) {
        if (line.rfind("commandline ", 0) == 0) {
            start.argv = bench::words(line.substr(12));
            // The launcher may name the program without its directory.
            if (!start.argv.empty() && start.argv[0].find('/') == std::string::npos)
                start.argv[0] = f.bin + "/" + start.argv[0];
        }
        if (line.rfind("cwd ", 0) == 0) {
            start.directory = line.substr(4);
            starts.push_back(start);
        }
    }
    return starts;
}

// The peak resident memory of the process itself (VmHWM), without that of
// the programs it starts: read while the installer it started holds
// (fakejvm.pause), once its record is written. 0 when it could not be read.
long ownPeakKiB(const std::vector<std::string>& argv, const Fixture& f) {
    clearRecords(f);
    bench::writeFile(f.bin + "/fakejvm.pause", "300\n");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, f.set.c_str());
    pid_t pid;
    long peak = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        for (int i = 0; i < 5000 && !fs::exists(f.bin + "/fakejvm.record"); ++i) usleep(1000);
        std::istringstream status(bench::readFile("/proc/" + std::to_string(pid) + "/status"));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) peak = atol(line.c_str() + 6);
        int ignored;
        waitpid(pid, &ignored, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    fs::remove(f.bin + "/fakejvm.pause");
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5)
        bench::fail("usage: bench_run <launcher> <fakejvm> <floor> <repetitions> [<launcher>...]");
    std::vector<std::string> launchers = {fs::absolute(argv[1]).string()};
    for (int i = 5; i < argc; ++i) launchers.push_back(fs::absolute(argv[i]).string());
    std::string fakeJvm = fs::absolute(argv[2]).string();
    std::string floorProgram = fs::absolute(argv[3]).string();
    int repetitions = atoi(argv[4]);
    std::string root = fs::temp_directory_path().string() + "/pnd-bench-run-" + std::to_string(getpid());
    Fixture f = layFixture(root, fakeJvm);

    // One run first, to learn what the launcher starts and to check that it
    // really reached the installer.
    clearRecords(f);
    if (!bench::runChild({launchers[0]}, f.set)) bench::fail("the launcher did not run");
    std::vector<Start> starts = recordedStarts(f);
    if (starts.size() != 2)
        bench::fail("expected a test-class run and an installer start, got " +
                    std::to_string(starts.size()) + "; see " + f.set);
    if (fs::exists(root + "/boxes.txt")) bench::fail("the launcher showed a box: " + root);

    // The floor's command line: both starts, "--" between them.
    std::vector<std::string> floorRun = {floorProgram};
    for (const Start& s : starts) {
        if (floorRun.size() > 1) floorRun.push_back("--");
        floorRun.insert(floorRun.end(), s.argv.begin(), s.argv.end());
        if (s.directory != f.set) bench::fail("a start outside the set: " + s.directory);
    }

    std::vector<double> bare;
    std::vector<double> trueStarts;
    std::vector<double> floors;
    std::vector<double> floorRatios;
    std::vector<std::vector<double>> launched(launchers.size());
    long peakKiB = 0;
    long floorPeakKiB = 0;
    for (int r = 0; r < repetitions; ++r) {
        clearRecords(f);
        double t0 = bench::nowSeconds();
        for (const Start& s : starts)
            if (!bench::runChild(s.argv, s.directory))
                bench::fail("a bare start failed: " + s.argv[0] + " in " + s.directory);
        bare.push_back(bench::nowSeconds() - t0);
        // One start of the smallest program: what the launcher's own process
        // start costs at least, on top of the starts it makes.
        double t2 = bench::nowSeconds();
        if (!bench::runChild({"/bin/true"}, "")) bench::fail("/bin/true failed");
        trueStarts.push_back(bench::nowSeconds() - t2);
        clearRecords(f);
        rusage floorUsage;
        double t3 = bench::nowSeconds();
        if (!bench::runChild(floorRun, f.set, &floorUsage, 0)) bench::fail("the floor failed");
        floors.push_back(bench::nowSeconds() - t3);
        if (floorUsage.ru_maxrss > floorPeakKiB) floorPeakKiB = floorUsage.ru_maxrss;
        for (size_t l = 0; l < launchers.size(); ++l) {
            clearRecords(f);
            rusage usage;
            double t1 = bench::nowSeconds();
            if (!bench::runChild({launchers[l]}, f.set, &usage)) bench::fail("a launcher run failed");
            launched[l].push_back(bench::nowSeconds() - t1);
            if (l == 0 && usage.ru_maxrss > peakKiB) peakKiB = usage.ru_maxrss;
            if (recordedStarts(f).size() != 2) bench::fail("a launcher run missed a start");
        }
        floorRatios.push_back(launched[0].back() / floors.back());
    }
    long ownPeak = ownPeakKiB({launchers[0]}, f);
    long floorOwnPeak = ownPeakKiB(floorRun, f);
    printf("bare_starts %zu\n", starts.size());
    printf("bare_ms %.3f\n", bench::median(bare) * 1e3);
    printf("true_ms %.3f\n", bench::median(trueStarts) * 1e3);
    printf("floor_ms %.3f\n", bench::median(floors) * 1e3);
    printf("launcher_floor_ratio %.3f\n", bench::median(floorRatios));
    for (size_t l = 0; l < launchers.size(); ++l)
        printf("launcher%zu_ms %.3f\n", l, bench::median(launched[l]) * 1e3);
    printf("peak_rss_kib %ld\n", peakKiB);
    printf("floor_peak_rss_kib %ld\n", floorPeakKiB);
    printf("launcher_own_peak_kib %ld\n", ownPeak);
    printf("floor_own_peak_kib %ld\n", floorOwnPeak);
    fs::remove_all(root);
    return 0;
}
